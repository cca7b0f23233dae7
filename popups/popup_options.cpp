/*
 * Edits the options inside the player record itself: a change is written straight through the
 * reference that Options() returns, and Refresh then redraws the labels from the record. The popup
 * keeps no copy of its own, so a change made without a Refresh would leave old text on the screen.
 * Key changes take a longer path through TryKeys, which writes the bindings only when
 * KeyBindingProblem finds nothing against them. The record is saved on close and before going to
 * the sound delay.
 */
#include "popups/popup_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/scene_type.h"
#include "localisation/localizing_string_manager.h"
#include "player/player_data_manager.h"

namespace {

// A label that is not set is skipped, so callers need no check of their own.
void SetText(const platform::Handle<platform::Text>& label, const std::string& text) {
    if (platform::Text* t = label.get()) t->set_text(text);
}

std::string Speed(float speed) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1fx", static_cast<double>(speed));
    return text;
}

std::string OnOff(bool on) {
    return LocalizingStringManager::Instance().GetLangValue(on ? "Options_On" : "Options_Off");
}

std::string Joined(const std::vector<std::string>& keys) {
    std::string out;
    for (const std::string& key : keys)
        out += (out.empty() ? "" : " ") + key;
    return out;
}

} // namespace

PlayerOptions& PopupOptions::Options() {
    return PlayerDataManager::Instance().userData.options;
}

void PopupOptions::OnPopupShow() {
    Popup::OnPopupShow();
    SetText(textKeyMessage, "");
    if (platform::Object* rows = keyRows.get()) rows->set_active(engine().device().has_keyboard());
    // Having no active scene counts as being in the game, so the two buttons below are hidden then
    // as well.
    const bool inGame = !engine().active_scene() ||
                        engine().active_scene()->name() == SceneTypeName(SceneType::Game);
    if (platform::Object* button = buttonSoundDelay.get()) button->set_active(!inGame);
    if (platform::Object* button = buttonOnline.get()) button->set_active(!inGame);
    Refresh();
}

void PopupOptions::OnPopupClose() {
    PlayerDataManager::Instance().SaveUserData();
    Popup::OnPopupClose();
}

void PopupOptions::StepVolume(std::int32_t& percent, int change) {
    // A step that passes an end is cut there: 95 up by 10 gives 100, and the next step down gives
    // 90.
    percent = std::clamp(percent + change, 0, 100);
    Refresh();
}

// Counts in whole tenths so that repeated steps gather no float error. A stored 2.3 becomes 23
// after rounding, one step up makes it 24, and 24 / 10 goes back into the record.
void PopupOptions::StepSpeed(float& speed, int steps) {
    // On the tenths, whatever the float holds.
    const int tenths =
        std::clamp(static_cast<int>(std::lround(speed * 10)) + steps,
                   static_cast<int>(kMinScrollSpeed * 10), static_cast<int>(kMaxScrollSpeed * 10));
    speed = static_cast<float>(tenths) / 10.0f;
    Refresh();
}

void PopupOptions::ToggleHitSound() {
    Options().hitSound = !Options().hitSound;
    Refresh();
}

void PopupOptions::ToggleHitErrorBar() {
    Options().hitErrorBar = !Options().hitErrorBar;
    Refresh();
}

std::string PopupOptions::TryKeys(const PlayerOptions& keys) {
    std::string problem = KeyBindingProblem(keys);
    if (problem.empty()) {
        // Just the four key fields are copied, so a caller may pass an edited copy of the whole
        // record without its other values being written back.
        PlayerOptions& options = Options();
        options.tapKeys = keys.tapKeys;
        options.slideLeftKey = keys.slideLeftKey;
        options.slideRightKey = keys.slideRightKey;
        options.spreadKey = keys.spreadKey;
        SetText(textKeyMessage, "");
        // Comes after the copying, so that the record already holds the new keys when the bindings
        // are applied.
        PlayerDataManager::Instance().ApplyKeyBindings();
    } else {
        SetText(textKeyMessage,
                LocalizingStringManager::Instance().GetLangValue("Options_Keys_Refused") + ": " +
                    problem);
    }
    Refresh();
    return problem;
}

void PopupOptions::NextTapKeys() {
    static const std::vector<std::vector<std::string>> sets = {
        {"Space", "F", "J"}, {"Space", "D", "K"}, {"Space", "S", "L"}};
    PlayerOptions keys = Options();
    // The match is exact, order included. Space D K moves on to Space S L; the last set, or one
    // that is not in the list, goes back to the first.
    auto at = std::find(sets.begin(), sets.end(), keys.tapKeys);
    keys.tapKeys = at == sets.end() || at + 1 == sets.end() ? sets.front() : *(at + 1);
    (void)TryKeys(keys);
}

void PopupOptions::NextSlideKeys() {
    PlayerOptions keys = Options();
    // The left key alone decides: whatever is not "Left", a custom key included, leads back to the
    // arrows.
    const bool arrows = keys.slideLeftKey == "Left";
    keys.slideLeftKey = arrows ? "Z" : "Left";
    keys.slideRightKey = arrows ? "C" : "Right";
    keys.spreadKey = arrows ? "X" : "Up";
    (void)TryKeys(keys);
}

void PopupOptions::GoToSoundDelay() {
    // Saved here because this path does not go through OnPopupClose itself.
    PlayerDataManager::Instance().SaveUserData();
    if (openSoundDelay) openSoundDelay();
}

void PopupOptions::OpenOnline() {
    if (openOnline) openOnline();
}

void PopupOptions::Refresh() {
    const PlayerOptions& options = Options();
    SetText(textMusicVolume, std::to_string(options.musicVolume) + "%");
    SetText(textEffectVolume, std::to_string(options.effectVolume) + "%");
    SetText(textScrollSpeed, Speed(options.scrollSpeed));
    SetText(textEasyScrollSpeed, Speed(options.easyScrollSpeed));
    SetText(textHitSound, OnOff(options.hitSound));
    SetText(textHitErrorBar, OnOff(options.hitErrorBar));
    // With the default-style keys this reads "Space F J · Left Right · Up": tap keys, slide keys,
    // spread key.
    SetText(textKeys, Joined(options.tapKeys) + " · " + options.slideLeftKey + " " +
                          options.slideRightKey + " · " + options.spreadKey);
}
