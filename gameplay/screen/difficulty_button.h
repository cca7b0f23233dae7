#pragma once
// One button of the row offered before a game starts: it shows the look of its track's
// difficulty and, when a press on it is released, starts the game on that track.

#include <array>
#include <string>

#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui/pointer.h"
#include "songs/chart.h"

class DifficultyButton : public platform::Component,
                         public platform::PointerDownHandler,
                         public platform::PointerUpHandler {
public:
    static constexpr float kButtonWidth = 2.6f;

    int trackIndex = -1;
    // The face sprite shown now; one of `difficultySprite`.
    std::string bottom;
    platform::TemplateRef startEffectPrefab = nullptr;
    // Indexed by Difficulty.
    std::array<platform::Handle<platform::Object>, 4> difficultyText;
    std::array<platform::Handle<platform::Object>, 4> difficultyShadow;
    std::array<std::string, 4> difficultySprite;

    void SetButton(int trackIndex, tapline::Difficulty difficulty);
    float GetButtonWidth() const { return kButtonWidth; }

    // The press itself does nothing; it only makes the release come back to this button.
    void on_pointer_down(const platform::PointerEvent& event) override;
    void on_pointer_up(const platform::PointerEvent& event) override;
};
