#pragma once
// The options screen, from the lobby's gear and the pause menu: volumes (heard at once), the
// scroll speeds, hit sounds, the live hit-error bar, the desktop keys, and the way to the
// sound-delay calibration. Every change goes into the player record, which is saved on close.

#include <string>

#include "platform/ui/graphics.h"
#include "player/user_data.h"
#include "popups/popup.h"

class PopupOptions : public Popup {
public:
    platform::Handle<platform::Text> textMusicVolume;
    platform::Handle<platform::Text> textEffectVolume;
    platform::Handle<platform::Text> textScrollSpeed;
    platform::Handle<platform::Text> textEasyScrollSpeed;
    platform::Handle<platform::Text> textHitSound;
    platform::Handle<platform::Text> textHitErrorBar;
    platform::Handle<platform::Text> textKeys;
    // Where a refused key binding is explained.
    platform::Handle<platform::Text> textKeyMessage;
    // The rows of the desktop keys; hidden without a keyboard.
    platform::Handle<platform::Object> keyRows;
    // The calibration leaves the game scene too: hidden there.
    platform::Handle<platform::Object> buttonSoundDelay;
    // Leaves for the calibration (the lobby's way there).
    std::function<void()> openSoundDelay;
    // The online name and server (the lobby's popup): hidden in the game scene likewise.
    platform::Handle<platform::Object> buttonOnline;
    std::function<void()> openOnline;

    void OnPopupShow() override;
    void OnPopupClose() override;

    void MusicVolumeDown() { StepVolume(Options().musicVolume, -10); }
    void MusicVolumeUp() { StepVolume(Options().musicVolume, 10); }
    void EffectVolumeDown() { StepVolume(Options().effectVolume, -10); }
    void EffectVolumeUp() { StepVolume(Options().effectVolume, 10); }
    void ScrollSpeedDown() { StepSpeed(Options().scrollSpeed, -1); }
    void ScrollSpeedUp() { StepSpeed(Options().scrollSpeed, 1); }
    void EasyScrollSpeedDown() { StepSpeed(Options().easyScrollSpeed, -1); }
    void EasyScrollSpeedUp() { StepSpeed(Options().easyScrollSpeed, 1); }
    void ToggleHitSound();
    void ToggleHitErrorBar();
    // The tap keys in turn: Space F J, Space D K, Space S L; a set that takes a slide or spread
    // key is refused with a message.
    void NextTapKeys();
    // The slide and spread keys in turn: the arrows, or Z X C.
    void NextSlideKeys();
    // Tries `keys` as the new bindings; answers the refusal, empty when they were taken.
    std::string TryKeys(const PlayerOptions& keys);
    void GoToSoundDelay();
    void OpenOnline();

private:
    static PlayerOptions& Options();
    void StepVolume(std::int32_t& percent, int change);
    void StepSpeed(float& speed, int steps);
    void Refresh();
};
