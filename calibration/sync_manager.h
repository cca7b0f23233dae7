#pragma once
// The calibration screen: a metronome clicks once a beat and, for each click, a pulse shows
// the sound delay later; the player moves the delay until pulse and heard click coincide, and
// confirms. The slider's range is the only limit on the delay. From the player's last plays it
// offers the delay that would have centred their presses; taking it only moves the slider.

#include <optional>

#include "platform/motion/animator.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

class SyncManager : public platform::Component {
public:
    static constexpr float beatPeriod = 1.0f;

    float soundDelay = 0;
    // The pulse; has the trigger "Sync".
    platform::Handle<platform::Animator> syncAnimator;
    platform::Handle<platform::Text> currentDelayText;
    platform::Handle<platform::Slider> delayControlSlider;
    // The suggestion from the last plays, and the button that takes it.
    platform::Handle<platform::Text> suggestionText;
    platform::Handle<platform::Button> suggestionButton;
    std::optional<float> suggestedDelay;

    // The slider's value-changed action: takes and shows the delay.
    void SetSoundDelay(float soundDelay);
    // A step button's action, clamped to the slider's range.
    void ChangeSoundDelay(float deltaDelay);
    // The suggestion button's action: the delay and the slider move to the suggestion.
    void UseSuggestedDelay();
    // The confirm button's action: stores the delay, saves, and moves on to the chosen scene.
    void SyncComplete();
    // The metronome and its pulses, until the scene ends.
    platform::Sequence CheckSync();

    // "N2": two decimals, rounded half away from zero, with group separators.
    static std::string FormatDelay(float value);

protected:
    void start() override;

private:
    void ShowSuggestion();
};
