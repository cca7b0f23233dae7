// The templates of the popups the lobby opens: the first-run tutorial blocker, the rate-us
// request, the shop and the lobby menu.
//
// Clickable paths, below Managers/PopupManager/PopupCanvas/PopupParent:
//   PopupTutorialBlocker/Checker
//   PopupRateUs/ButtonRate, PopupRateUs/ButtonClose
//   PopupShop/ButtonFreeJewel, PopupShop/ButtonClose
//   PopupLobbyMenu/ButtonSyncRhythm, PopupLobbyMenu/ButtonQuit, PopupLobbyMenu/ButtonClose
//   PopupUnlockSong/ButtonConfirm, PopupUnlockSong/ButtonClose
//   PopupRemoveSong/ButtonRemove, PopupRemoveSong/ButtonClose
//   PopupOnline/ButtonName, PopupOnline/ButtonServer, PopupOnline/ButtonClose
//   PopupLeaderboard/ButtonPrevious, PopupLeaderboard/ButtonNext, PopupLeaderboard/ButtonClose

#include "scenes/lobby_popup_templates.h"

#include "localisation/localizing_text.h"
#include "online/online_module.h"
#include "popups/lobby/popup_leaderboard.h"
#include "popups/lobby/popup_lobby_menu.h"
#include "popups/lobby/popup_online.h"
#include "popups/lobby/popup_rate_us.h"
#include "popups/lobby/popup_remove_song.h"
#include "popups/lobby/popup_shop.h"
#include "popups/lobby/popup_tutorial_blocker.h"
#include "popups/lobby/popup_unlock_song.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

using platform::Object;
using platform::Vec2;

namespace {

// Adds a line of text centred across the root at anchorY, a fraction of the root's height counted
// from the bottom: 0.84 is near the top. The text itself is created empty; the key goes into a
// LocalizingText on the same object.
void Title(Object& root, const std::string& name, float anchorY, Vec2 size, int fontSize,
           const std::string& key) {
    Object& label = kit::Element(root, name, {0.5f, anchorY}, {0, 0}, size);
    kit::AddText(label, "", fontSize);
    label.add_component<LocalizingText>().key = key;
}

// Takes the popup as its base class, so that a builder can pass its own popup type. The tutorial
// blocker and the unlock popup do not use it, as they wire OnPopupClose to buttons of their own.
void CloseButton(Object& root, Popup& popup, float anchorY) {
    kit::Button(root, "ButtonClose", {0.5f, anchorY}, {0, 0}, {240, 80}, "Common_Close")
        .on_click.add(kit::Call<Popup>(popup, &Popup::OnPopupClose));
}

// The root fills the screen and catches stray taps. All that is seen hangs on the checker, so
// moving the checker moves the shades, the callout and its tip along with it.
void BuildTutorialBlocker(Object& root) {
    platform::RectTransform& rect = platform::rect_transform(root);
    // Anchors on opposite corners with a size delta of zero make the root exactly as large as its
    // parent.
    rect.set_anchors({0, 0}, {1, 1});
    rect.set_size_delta({0, 0});
    // Invisible, but it takes every tap that misses the checker.
    kit::AddImage(root, {0, 0, 0, 0});
    auto& popup = root.add_component<PopupTutorialBlocker>();
    // Only the checker closes it: not the back key, and the back block lies beneath this one.
    popup.isTweening = false;
    popup.useBackBlockClose = false;
    popup.canBackButtonClose = false;
    popup.isPlayOpenSound = false;
    // The back block is made fully transparent, so the dimming comes from the shades alone and the
    // checker stays bright.
    popup.colorBackBlock = {0, 0, 0, 0};

    Object& checker = kit::Element(root, "Checker", {0.5f, 0.5f}, {0, 0}, {100, 100});
    // The screen dims around the checker, so the one place to tap stands out wherever it is put:
    // four shades hung on its edges, reaching far past any screen.
    constexpr float kFar = 5000;
    struct Shade {
        const char* name;
        Vec2 anchor_min, anchor_max, offset_min, offset_max;
    };
    // The shades above and below run 5000 units past both sides, so the left and right ones need
    // only the checker's own height. With a checker of 100 by 100 the left one covers x from -5000
    // to 0 and y from 0 to 100. No two overlap, which would show as a darker patch.
    for (const Shade& shade : {Shade{"ShadeAbove", {0, 1}, {1, 1}, {-kFar, 0}, {kFar, kFar}},
                               Shade{"ShadeBelow", {0, 0}, {1, 0}, {-kFar, -kFar}, {kFar, 0}},
                               Shade{"ShadeLeft", {0, 0}, {0, 1}, {-kFar, 0}, {0, 0}},
                               Shade{"ShadeRight", {1, 0}, {1, 1}, {0, 0}, {kFar, 0}}}) {
        // The point anchor and zero size given here are replaced at once by the stretched shape
        // below.
        Object& object = kit::Element(checker, shade.name, {0, 0}, {0, 0}, {0, 0});
        platform::RectTransform& shape = platform::rect_transform(object);
        shape.set_anchors(shade.anchor_min, shade.anchor_max);
        shape.set_offset_min(shade.offset_min);
        shape.set_offset_max(shade.offset_max);
        // A shade takes no taps; they fall through to the root's invisible image.
        kit::AddImage(object, {0, 0, 0, 0.55f}).set_raycast_target(false);
    }
    kit::AddImage(checker, {1, 1, 1, 0.25f}, "tutorial_checker");
    // This is the only button in the popup, and closing is all it does.
    checker.add_component<platform::Button>().on_click.add(
        kit::Call<Popup>(popup, &Popup::OnPopupClose));
    popup.checker = checker.get_component<platform::RectTransform>();

    // After the shades, so that they do not dim it: the callout pointing at the checker, which
    // SetData places.
    Object& tip = kit::Element(checker, "CalloutTip", {0.5f, 0.5f}, {0, 0}, {34, 34});
    // Turned by 45 degrees, the square stands on its corner. The message is created after it and
    // so covers part of it where they overlap, leaving the corner that sticks out as a pointer.
    tip.set_local_rotation(45);
    kit::AddImage(tip, {0.8f, 0.83f, 0.95f, 1}).set_raycast_target(false);
    popup.calloutTip = tip.get_component<platform::RectTransform>();
    Object& message = kit::Element(checker, "Message", {0.5f, 0.5f}, {0, 0}, {560, 100});
    kit::AddImage(message, {0.16f, 0.18f, 0.3f, 1}, "tutorial_message").set_raycast_target(false);
    Object& text = kit::Element(message, "Text", {0.5f, 0.5f}, {0, 0}, {530, 90});
    kit::AddText(text, "", 30);
    text.add_component<LocalizingText>().key = "Popup_TutorialBlocker_Message";
    popup.callout = message.get_component<platform::RectTransform>();
}

void BuildRateUs(Object& root) {
    kit::PopupPanel(root, {600, 460});
    auto& popup = root.add_component<PopupRateUs>();
    Title(root, "Title", 0.84f, {540, 70}, 40, "Popup_RateUs_Title");
    Title(root, "Message", 0.6f, {540, 110}, 32, "Popup_RateUs_Message");
    kit::Button(root, "ButtonRate", {0.5f, 0.36f}, {0, 0}, {280, 90}, "Popup_RateUs_Rate")
        .on_click.add(kit::Call(popup, &PopupRateUs::GoToRate));
    CloseButton(root, popup, 0.13f);
}

// The reward label is made from PopupShop::kRewardJewels, so a change of that constant reaches the
// text without an edit here.
void BuildShop(Object& root) {
    kit::PopupPanel(root, {600, 480});
    auto& popup = root.add_component<PopupShop>();
    Title(root, "Title", 0.85f, {540, 70}, 44, "Popup_Shop_Title");
    // What one video gives.
    kit::JewelAmount(root, "Reward", {0.5f, 0.7f}, {0, 0}, {140, 56},
                     "+" + std::to_string(PopupShop::kRewardJewels), 36);
    kit::Button(root, "ButtonFreeJewel", {0.5f, 0.52f}, {0, 0}, {480, 120}, "Popup_Shop_FreeJewel")
        .on_click.add(kit::Call(popup, &PopupShop::ShowRewardAd));
    CloseButton(root, popup, 0.14f);
}

// Heights are fractions of the 560-unit panel: the buttons at 0.62 and 0.4 are about 123 units
// apart, which leaves some 33 between two buttons 90 high.
void BuildLobbyMenu(Object& root) {
    kit::PopupPanel(root, {600, 560});
    auto& popup = root.add_component<PopupLobbyMenu>();
    Title(root, "Title", 0.87f, {540, 70}, 44, "Popup_LobbyMenu_Title");
    kit::Button(root, "ButtonSyncRhythm", {0.5f, 0.62f}, {0, 0}, {400, 90}, "Lobby_Calibration")
        .on_click.add(kit::Call(popup, &PopupLobbyMenu::GoToSyncRhythm));
    kit::Button(root, "ButtonQuit", {0.5f, 0.4f}, {0, 0}, {400, 90}, "Popup_LobbyMenu_Quit")
        .on_click.add(kit::Call(popup, &PopupLobbyMenu::GameQuit));
    CloseButton(root, popup, 0.13f);
}

// The template belongs to no particular song, so title, price and balance are built empty and
// handed to the popup through its text fields.
void BuildUnlockSong(Object& root) {
    kit::PopupPanel(root, {600, 560});
    auto& popup = root.add_component<PopupUnlockSong>();
    Title(root, "Title", 0.87f, {540, 70}, 40, "Popup_UnlockSong_Title");
    Object& title = kit::Element(root, "TextSongTitle", {0.5f, 0.72f}, {0, 0}, {540, 60});
    popup.textSongTitle = &kit::AddText(title, "", 36);
    // The price as the jewel counter shows jewels.
    popup.textPrice = &kit::JewelAmount(root, "Price", {0.5f, 0.57f}, {0, 0}, {200, 64}, "", 44);
    Object& balance = kit::Element(root, "TextBalance", {0.5f, 0.44f}, {0, 0}, {540, 50});
    popup.textBalance = &kit::AddText(balance, "", 28);
    kit::Button(root, "ButtonConfirm", {0.5f, 0.28f}, {0, 0}, {320, 90}, "Popup_UnlockSong_Confirm")
        .on_click.add(kit::Call(popup, &PopupUnlockSong::Confirm));
    // Made here and not with CloseButton because it reads Common_Cancel and is a little lower; the
    // handler is the same.
    kit::Button(root, "ButtonClose", {0.5f, 0.1f}, {0, 0}, {240, 74}, "Common_Cancel")
        .on_click.add(kit::Call<Popup>(popup, &Popup::OnPopupClose));
}

// Unlike the fixed texts made by Title, the message gets no localisation key. It starts empty and
// is reached through textMessage.
void BuildRemoveSong(Object& root) {
    kit::PopupPanel(root, {600, 460});
    auto& popup = root.add_component<PopupRemoveSong>();
    Object& message = kit::Element(root, "Message", {0.5f, 0.66f}, {0, 0}, {540, 180});
    popup.textMessage = &kit::AddText(message, "", 32);
    kit::Button(root, "ButtonRemove", {0.5f, 0.36f}, {0, 0}, {280, 90}, "Popup_RemoveSong_Remove")
        .on_click.add(kit::Call(popup, &PopupRemoveSong::RemoveSong));
    CloseButton(root, popup, 0.13f);
}

// A field's label above a button that shows its value and opens it for typing.
platform::Text& FieldButton(Object& root, const std::string& name, float anchorY,
                            const std::string& labelKey, PopupOnline& popup,
                            void (PopupOnline::*edit)()) {
    // The name builds both object names: "Server" gives LabelServer and ButtonServer, and the
    // latter is part of a clickable path. The label sits 0.09 higher, about 65 units on the
    // 720-unit panel, which just clears half the button (40) plus half the label (22).
    Title(root, "Label" + name, anchorY + 0.09f, {520, 44}, 28, labelKey);
    platform::Button& button =
        kit::Button(root, "Button" + name, {0.5f, anchorY}, {0, 0}, {520, 80}, "");
    button.on_click.add(kit::Call(popup, edit));
    // The button was made with an empty key, and its own label serves as the value display. This
    // relies on kit::Button naming that child "Text".
    platform::Text* text = button.object().find("Text")->get_component<platform::Text>();
    text->set_font_size(30);
    return *text;
}

// The two fields differ only in name, height, key and edit handler, so FieldButton builds both and
// returns the text that shows the value. Problem and status have separate lines, so one can show
// without replacing the other.
void BuildOnline(Object& root) {
    kit::PopupPanel(root, {600, 720});
    auto& popup = root.add_component<PopupOnline>();
    Title(root, "Title", 0.91f, {540, 70}, 44, "Popup_Online_Title");
    Title(root, "Hint", 0.81f, {540, 80}, 24, "Popup_Online_Hint");
    popup.textName =
        &FieldButton(root, "Name", 0.62f, "Popup_Online_Name", popup, &PopupOnline::EditName);
    popup.textServer =
        &FieldButton(root, "Server", 0.42f, "Popup_Online_Server", popup, &PopupOnline::EditServer);
    Object& problem = kit::Element(root, "TextProblem", {0.5f, 0.31f}, {0, 0}, {540, 44});
    popup.textProblem = &kit::AddText(problem, "", 24);
    Object& status = kit::Element(root, "TextStatus", {0.5f, 0.23f}, {0, 0}, {540, 60});
    popup.textStatus = &kit::AddText(status, "", 26);
    CloseButton(root, popup, 0.09f);
}

void BuildLeaderboard(Object& root) {
    kit::PopupPanel(root, {620, 900});
    auto& popup = root.add_component<PopupLeaderboard>();
    Title(root, "Title", 0.94f, {560, 60}, 40, "Popup_Leaderboard_Title");
    Object& song = kit::Element(root, "TextSongTitle", {0.5f, 0.88f}, {0, 0}, {560, 50});
    popup.textTitle = &kit::AddText(song, "", 30);
    // The arrows pass an empty key and a fixed caption instead.
    kit::Button(root, "ButtonPrevious", {0.15f, 0.815f}, {0, 0}, {80, 60}, "", "<")
        .on_click.add(kit::Call(popup, &PopupLeaderboard::PreviousTrack));
    kit::Button(root, "ButtonNext", {0.85f, 0.815f}, {0, 0}, {80, 60}, "", ">")
        .on_click.add(kit::Call(popup, &PopupLeaderboard::NextTrack));
    Object& track = kit::Element(root, "TextTrack", {0.5f, 0.815f}, {0, 0}, {300, 50});
    popup.textTrack = &kit::AddText(track, "", 30);
    // Rows go downwards from 0.74 in steps of 0.052, about 47 units on the 900-unit panel for a
    // row 44 high. Row 9 lands at 0.272, still above TextYou at 0.2; an eleventh row would land at
    // 0.22 and run into it, so a larger kLeaderboardSize needs a new layout.
    for (int i = 0; i < OnlineModule::kLeaderboardSize; ++i) {
        const float y = 0.74f - 0.052f * static_cast<float>(i);
        Object& row = kit::Element(root, "Row" + std::to_string(i), {0.5f, y}, {0, 0}, {560, 44});
        // The order matters: textRows[i] is the i-th row from the top.
        popup.textRows.emplace_back(&kit::AddText(row, "", 28));
    }
    Object& you = kit::Element(root, "TextYou", {0.5f, 0.2f}, {0, 0}, {560, 44});
    popup.textYou = &kit::AddText(you, "", 28);
    // At 0.45 this line lies in the area of the rows, between the places of row 5 (0.48) and row 6
    // (0.428), so it reads clearly only while the rows there are empty.
    Object& status = kit::Element(root, "TextStatus", {0.5f, 0.45f}, {0, 0}, {560, 60});
    popup.textStatus = &kit::AddText(status, "", 26);
    CloseButton(root, popup, 0.08f);
}

} // namespace

// Ties each popup type to a name and a builder. The names appear as popup roots in the clickable
// paths listed above, so renaming one breaks the scripts that click there.
void RegisterLobbyPopups(PopupTemplates& popups) {
    popups.Add(PopupType::PopupTutorialBlocker, "PopupTutorialBlocker", BuildTutorialBlocker);
    popups.Add(PopupType::PopupRateUs, "PopupRateUs", BuildRateUs);
    popups.Add(PopupType::PopupShop, "PopupShop", BuildShop);
    popups.Add(PopupType::PopupLobbyMenu, "PopupLobbyMenu", BuildLobbyMenu);
    popups.Add(PopupType::PopupUnlockSong, "PopupUnlockSong", BuildUnlockSong);
    popups.Add(PopupType::PopupRemoveSong, "PopupRemoveSong", BuildRemoveSong);
    popups.Add(PopupType::PopupOnline, "PopupOnline", BuildOnline);
    popups.Add(PopupType::PopupLeaderboard, "PopupLeaderboard", BuildLeaderboard);
}
