// The options and practice popups, opened from the lobby and from the pause menu.
// Clickable paths (while open):
//   PopupOptions/MusicVolume/ButtonDown, .../ButtonUp (likewise EffectVolume, ScrollSpeed,
//   EasyScrollSpeed), PopupOptions/HitSound/ButtonValue, PopupOptions/HitErrorBar/ButtonValue,
//   PopupOptions/Keys/ButtonTap, PopupOptions/Keys/ButtonSlide, PopupOptions/ButtonSoundDelay,
//   PopupOptions/ButtonOnline,
//   PopupOptions/ButtonClose
//   PopupPractice/Rate/ButtonDown, PopupPractice/Rate/ButtonUp, PopupPractice/Loop/ButtonValue,
//   PopupPractice/Ramp/ButtonValue, PopupPractice/ButtonStart, PopupPractice/ButtonClose

#include "lobby/lobby_manager.h"
#include "localisation/localizing_text.h"
#include "popups/popup_options.h"
#include "popups/popup_practice.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

using platform::Object;
using platform::Vec2;

namespace {

// With an empty key the label gets no LocalizingText and starts blank. The value and message
// labels are made this way, because the popup writes their text itself.
platform::Text& Label(Object& parent, const std::string& name, Vec2 anchor, Vec2 position,
                      Vec2 size, const std::string& key, int fontSize,
                      platform::TextAlignment alignment = platform::TextAlignment::MiddleCenter) {
    Object& label = kit::Element(parent, name, anchor, position, size);
    platform::Text& text = kit::AddText(label, "", fontSize, alignment);
    if (!key.empty()) label.add_component<LocalizingText>().key = key;
    return text;
}

// A row: its name on the left, then its value, with − and + buttons around the value when
// `stepped`, or the value itself as the button.
struct Row {
    Object* row;
    platform::Text* value;
    // These stay null for the other kind of row: down and up are set only for a stepped row,
    // button only for one that is a single button. Value is set for both.
    platform::Button* down = nullptr;
    platform::Button* up = nullptr;
    platform::Button* button = nullptr;
};

// Builds one settings row and returns pointers to the parts the popup must be wired to. The name
// is placed from the left edge, the controls from the right edge, hence their negative offsets.
Row AddRow(Object& parent, const std::string& name, float anchorY, const std::string& key,
           bool stepped) {
    Object& row = kit::Element(parent, name, {0.5f, anchorY}, {0, 0}, {600, 76});
    Label(row, "TextName", {0, 0.5f}, {140, 0}, {270, 70}, key, 30,
          platform::TextAlignment::MiddleLeft);
    Row made{&row, nullptr};
    if (stepped) {
        made.down = &kit::Button(row, "ButtonDown", {1, 0.5f}, {-270, 0}, {70, 66}, "", "-");
        made.value = &Label(row, "TextValue", {1, 0.5f}, {-165, 0}, {130, 66}, "", 32);
        made.up = &kit::Button(row, "ButtonUp", {1, 0.5f}, {-60, 0}, {70, 66}, "", "+");
    } else {
        // The single button is centred on the same -165 as a stepped value, but is 270 wide
        // instead of 130, taking the room of the two missing buttons.
        made.button = &kit::Button(row, "ButtonValue", {1, 0.5f}, {-165, 0}, {270, 66}, "", "");
        // The caption of the button doubles as the value, so the popup changes what the button
        // says by writing to this text. It relies on kit::Button giving its object a child named
        // "Text" that has a Text component, since the result of the lookup is used at once.
        made.value = made.button->object().find("Text")->get_component<platform::Text>();
    }
    return made;
}

// Joins a button to a method of the popup. A null button is passed over, so the parts of either
// kind of row can be handed in without a check.
template <class P>
void OnClick(platform::Button* button, P& popup, void (P::*method)()) {
    if (button) button->on_click.add(kit::Call(popup, method));
}

// Builds the options popup. The component is added before the rows, because each row's value text
// and click handlers are bound to it as soon as the row is made.
void BuildOptions(Object& root) {
    kit::PopupPanel(root, {660, 1120});
    auto& popup = root.add_component<PopupOptions>();
    Label(root, "TextTitle", {0.5f, 0.95f}, {0, 0}, {560, 70}, "Options_Title", 44);

    // The rows go down in steps of 0.08. On the panel's height of 1120 that is 89.6 units, enough
    // to keep rows 76 tall apart; a new row must keep that distance.
    Row music = AddRow(root, "MusicVolume", 0.86f, "Options_MusicVolume", true);
    popup.textMusicVolume = music.value;
    OnClick(music.down, popup, &PopupOptions::MusicVolumeDown);
    OnClick(music.up, popup, &PopupOptions::MusicVolumeUp);
    Row effects = AddRow(root, "EffectVolume", 0.78f, "Options_EffectVolume", true);
    popup.textEffectVolume = effects.value;
    OnClick(effects.down, popup, &PopupOptions::EffectVolumeDown);
    OnClick(effects.up, popup, &PopupOptions::EffectVolumeUp);
    Row speed = AddRow(root, "ScrollSpeed", 0.70f, "Options_ScrollSpeed", true);
    popup.textScrollSpeed = speed.value;
    OnClick(speed.down, popup, &PopupOptions::ScrollSpeedDown);
    OnClick(speed.up, popup, &PopupOptions::ScrollSpeedUp);
    Row easy = AddRow(root, "EasyScrollSpeed", 0.62f, "Options_EasyScrollSpeed", true);
    popup.textEasyScrollSpeed = easy.value;
    OnClick(easy.down, popup, &PopupOptions::EasyScrollSpeedDown);
    OnClick(easy.up, popup, &PopupOptions::EasyScrollSpeedUp);
    // The two on and off settings have no steps, so their rows are made with one button that flips
    // the value it shows.
    Row hitSound = AddRow(root, "HitSound", 0.54f, "Options_HitSound", false);
    popup.textHitSound = hitSound.value;
    OnClick(hitSound.button, popup, &PopupOptions::ToggleHitSound);
    Row hitError = AddRow(root, "HitErrorBar", 0.46f, "Options_HitErrorBar", false);
    popup.textHitErrorBar = hitError.value;
    OnClick(hitError.button, popup, &PopupOptions::ToggleHitErrorBar);

    // Desktop keys: the tap set and the slide set, each button going to the next choice.
    Object& keys = kit::Element(root, "Keys", {0.5f, 0.32f}, {0, 0}, {600, 170});
    Label(keys, "TextName", {0, 1}, {140, -30}, {270, 56}, "Options_Keys", 30,
          platform::TextAlignment::MiddleLeft);
    popup.textKeys = &Label(keys, "TextKeys", {0.5f, 1}, {60, -30}, {400, 56}, "", 26);
    kit::Button(keys, "ButtonTap", {0.5f, 0.4f}, {-150, 0}, {280, 64}, "Options_Keys_Tap")
        .on_click.add(kit::Call(popup, &PopupOptions::NextTapKeys));
    kit::Button(keys, "ButtonSlide", {0.5f, 0.4f}, {150, 0}, {280, 64}, "Options_Keys_Slide")
        .on_click.add(kit::Call(popup, &PopupOptions::NextSlideKeys));
    popup.textKeyMessage = &Label(keys, "TextMessage", {0.5f, 0}, {0, 10}, {600, 40}, "", 24);
    // The popup gets the whole group, so it can act on the name, both texts and both buttons
    // through one object.
    popup.keyRows = &keys;

    platform::Button& delay = kit::Button(root, "ButtonSoundDelay", {0.5f, 0.16f}, {-120, 0},
                                          {340, 80}, "Lobby_Calibration");
    delay.on_click.add(kit::Call(popup, &PopupOptions::GoToSoundDelay));
    popup.buttonSoundDelay = &delay.object();
    // The lobby is looked up when the button is pressed, not when the popup is built. The options
    // also open from the pause menu, and without a lobby the press does nothing.
    popup.openSoundDelay = [] {
        if (LobbyManager::HasInstance()) LobbyManager::Instance().GoToSyncRhythm();
    };
    platform::Button& online =
        kit::Button(root, "ButtonOnline", {0.5f, 0.16f}, {190, 0}, {220, 80}, "Lobby_Online");
    online.on_click.add(kit::Call(popup, &PopupOptions::OpenOnline));
    popup.buttonOnline = &online.object();
    // Guarded like openSoundDelay: with no lobby there is nothing to open.
    popup.openOnline = [] {
        if (LobbyManager::HasInstance()) LobbyManager::Instance().OpenOnline();
    };
    // Popup is named as the template argument because OnPopupClose is taken as a member of the
    // base class, while popup has the derived type.
    kit::Button(root, "ButtonClose", {0.5f, 0.055f}, {0, 0}, {240, 76}, "Common_Close")
        .on_click.add(kit::Call<Popup>(popup, &Popup::OnPopupClose));
}

// Makes a slider out of a track and a thin handle. The handle sits in an area that fills the
// track, and at 44 units it is a little taller than the track's 40, so it stays visible over it.
// Both sliders of the practice popup are made here and differ only in name, height and handle
// colour.
platform::Slider& Scrubber(Object& parent, const std::string& name, float anchorY,
                           platform::Color color) {
    Object& track = kit::Element(parent, name, {0.5f, anchorY}, {0, 0}, {560, 40});
    kit::AddImage(track, {0.2f, 0.2f, 0.3f, 1}, "life_back");
    auto& slider = track.add_component<platform::Slider>();
    Object& area = kit::FullScreen(track, "HandleArea");
    Object& handle = kit::Element(area, "Handle", {0, 0.5f}, {0, 0}, {14, 44});
    kit::AddImage(handle, color);
    // The slider can be given its handle only now, once the area and the handle inside it exist.
    slider.set_handle_rect(&platform::rect_transform(handle));
    return slider;
}

// Builds the practice popup: the rate, the section with its density strip and two sliders, the two
// switches and the start button. As in the options, the component comes first and the parts are
// bound to it as they are made.
void BuildPractice(Object& root) {
    kit::PopupPanel(root, {660, 900});
    auto& popup = root.add_component<PopupPractice>();
    Label(root, "TextTitle", {0.5f, 0.93f}, {0, 0}, {560, 70}, "Practice_Title", 44);

    Row rate = AddRow(root, "Rate", 0.82f, "Practice_Rate", true);
    popup.textRate = rate.value;
    OnClick(rate.down, popup, &PopupPractice::RateDown);
    OnClick(rate.up, popup, &PopupPractice::RateUp);

    // The song's note density, the section's two ends scrubbed over it.
    Label(root, "TextSectionName", {0.5f, 0.72f}, {-150, 0}, {260, 50}, "Practice_Section", 28,
          platform::TextAlignment::MiddleLeft);
    popup.textSection = &Label(root, "TextSection", {0.5f, 0.72f}, {150, 0}, {260, 50}, "", 28);
    // The strip is 560 wide, the same as the two slider tracks below it, so a handle's place along
    // its track can be compared with the bars above.
    Object& density = kit::Element(root, "Density", {0.5f, 0.6f}, {0, 0}, {560, 110});
    kit::AddImage(density, {0.08f, 0.08f, 0.14f, 1});
    for (int i = 0; i < PopupPractice::kDensityBars; ++i) {
        // The cast keeps the fraction; dividing two whole numbers would put every bar at 0.
        const float left = static_cast<float>(i) / PopupPractice::kDensityBars;
        Object& bar = kit::Element(density, "Bar" + std::to_string(i), {0, 0}, {0, 0}, {0, 0});
        platform::RectTransform& rect = platform::rect_transform(bar);
        // Each bar takes an equal share of the width, less 0.002 at either side. On 560 units that
        // is 1.12 a side, which leaves a gap of 2.24 between neighbours. The bars start at a tenth
        // of the strip's height, 11 of its 110 units.
        rect.set_anchors({left + 0.002f, 0},
                         {left + 1.0f / PopupPractice::kDensityBars - 0.002f, 0.1f});
        // With no size of its own, the bar fills exactly the span between its anchors.
        rect.set_size_delta({0, 0});
        auto& image = kit::AddImage(bar, {0.4f, 0.8f, 1, 0.8f});
        image.set_raycast_target(false);
        // Bars are added from left to right, so the index in densityBars is also the bar's place
        // along the song.
        popup.densityBars.emplace_back(&image);
    }
    platform::Slider& from = Scrubber(root, "SliderFrom", 0.51f, {0.5f, 1, 0.6f, 1});
    platform::Slider& to = Scrubber(root, "SliderTo", 0.45f, {1, 0.5f, 0.5f, 1});
    // The slider callbacks hold a handle and ask it for the popup at each change, so a change that
    // arrives after the popup is gone is dropped instead of reaching a dead object.
    platform::Handle<PopupPractice> self(popup);
    from.on_value_changed.add([self](float v) {
        if (PopupPractice* p = self.get()) p->OnFromChanged(v);
    });
    to.on_value_changed.add([self](float v) {
        if (PopupPractice* p = self.get()) p->OnToChanged(v);
    });
    popup.sliderFrom = &from;
    popup.sliderTo = &to;

    // Loop and ramp are switches, built as single buttons like the hit sound row in the options.
    Row loop = AddRow(root, "Loop", 0.35f, "Practice_Loop", false);
    popup.textLoop = loop.value;
    OnClick(loop.button, popup, &PopupPractice::ToggleLoop);
    Row ramp = AddRow(root, "Ramp", 0.26f, "Practice_Ramp", false);
    popup.textRamp = ramp.value;
    OnClick(ramp.button, popup, &PopupPractice::ToggleRamp);

    kit::Button(root, "ButtonStart", {0.5f, 0.15f}, {0, 0}, {320, 90}, "Practice_Start")
        .on_click.add(kit::Call(popup, &PopupPractice::StartPractice));
    kit::Button(root, "ButtonClose", {0.5f, 0.05f}, {0, 0}, {240, 70}, "Common_Close")
        .on_click.add(kit::Call<Popup>(popup, &Popup::OnPopupClose));
}

} // namespace

// Must run before PopupTemplates::RegisterList, which copies the entries added so far; a popup
// added later would have a template but be missing from the list.
void RegisterOptionPopups(PopupTemplates& popups) {
    popups.Add(PopupType::PopupOptions, "PopupOptions", BuildOptions);
    popups.Add(PopupType::PopupPractice, "PopupPractice", BuildPractice);
}
