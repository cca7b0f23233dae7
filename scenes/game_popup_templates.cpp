// The templates of the popups of a game: the note tutorial, the pause menu, game over, the
// resume countdown and the result.

#include <array>
#include <string>

#include "localisation/localizing_text.h"
#include "platform/motion/animator.h"
#include "platform/motion/particle_effect.h"
#include "platform/ui/canvas.h"
#include "popups/game/popup_game_menu.h"
#include "popups/game/popup_game_over.h"
#include "popups/game/popup_game_result.h"
#include "popups/game/popup_note_tutorial.h"
#include "popups/game/popup_resume_count.h"
#include "popups/game/rank_ui.h"
#include "popups/game/timing_panel.h"
#include "scenes/game_screen.h"
#include "scenes/scene_kit.h"

using platform::Animator;
using platform::Handle;
using platform::Object;
using platform::Vec2;

namespace {

// Popups that only their own buttons may end: closing them by the back key or the back block
// would leave the game paused with nothing on screen to go on.
void ForbidOutsideClose(Popup& popup) {
    popup.canBackButtonClose = false;
    popup.useBackBlockClose = false;
}

// Makes a text in one of two ways. With a key, a LocalizingText component is given the key;
// without one, the label shows `text` until the popup's own code writes to it. The builders below
// keep the address of the returned label for that second kind.
platform::Text& Label(Object& parent, const std::string& name, Vec2 anchor, Vec2 size,
                      const std::string& key, int fontSize, const std::string& text = "") {
    Object& object = kit::Element(parent, name, anchor, {0, 0}, size);
    platform::Text& label = kit::AddText(object, text, fontSize);
    if (!key.empty()) object.add_component<LocalizingText>().key = key;
    return label;
}

// The track drives one uniform scale from keys of time and value. It reaches the object through a
// handle, so a track that is still playing after its object has gone does nothing.
platform::PropertyTrack ScaleTrack(Object& object, std::vector<platform::Keyframe> keys) {
    Handle<Object> handle(object);
    return {[handle](float s) {
                if (Object* o = handle.get()) o->set_local_scale({s, s, s});
            },
            std::move(keys)};
}

// Fades a whole group with one number. The handle serves the same purpose as in ScaleTrack.
platform::PropertyTrack AlphaTrack(platform::CanvasGroup& group,
                                   std::vector<platform::Keyframe> keys) {
    Handle<platform::CanvasGroup> handle(group);
    return {[handle](float a) {
                if (platform::CanvasGroup* g = handle.get()) g->set_alpha(a);
            },
            std::move(keys)};
}

void BuildNoteTutorial(Object& root) {
    platform::RectTransform& rect = platform::rect_transform(root);
    // Both anchors are the same point, so the size delta set next is the panel's actual size, 640
    // by 300, and does not depend on the parent.
    rect.set_anchors({0.5f, 0.7f}, {0.5f, 0.7f});
    rect.set_size_delta({640, 300});
    kit::AddImage(root, {0.12f, 0.13f, 0.22f, 0.92f}, "popup_panel");
    auto& popup = root.add_component<PopupNoteTutorial>();
    ForbidOutsideClose(popup);
    popup.colorBackBlock = {0, 0, 0, 0.35f}; // the stopped note stays in sight
    // Indexed by NoteType.
    constexpr std::array<std::pair<const char*, const char*>, 5> kPanels = {{
        {"PanelTouch", "Popup_NoteTutorial_Touch"},
        {"PanelLong", "Popup_NoteTutorial_Long"},
        {"PanelSlideLeft", "Popup_NoteTutorial_SlideLeft"},
        {"PanelSlideRight", "Popup_NoteTutorial_SlideRight"},
        {"PanelSlideBoth", "Popup_NoteTutorial_SlideBoth"},
    }};
    // The position in kPanels is the position in tutorialPanels, so reordering the entries would
    // show the wrong hint for a note. The panels lie on top of one another over the full popup and
    // start hidden; one has to be activated before any hint is seen.
    for (std::size_t i = 0; i < kPanels.size(); ++i) {
        Object& panel = kit::FullScreen(root, kPanels[i].first);
        Label(panel, "Text", {0.5f, 0.5f}, {580, 240}, kPanels[i].second, 40);
        panel.set_active(false);
        popup.tutorialPanels[i] = &panel;
    }
}

// ForbidOutsideClose is not called here, unlike in the other builders of this group: leaving this
// menu does the same as its resume button. The five buttons are 0.14 apart, which is 126 on a
// panel 900 high, so buttons 100 high leave gaps of 26.
void BuildGameMenu(Object& root) {
    kit::PopupPanel(root, {600, 900});
    auto& popup = root.add_component<PopupGameMenu>();
    Label(root, "TextTitle", {0.5f, 0.9f}, {520, 80}, "Popup_GameMenu_Title", 48);
    // Call is given Popup explicitly because OnPopupClose is named through the base class, while
    // `popup` is a PopupGameMenu.
    kit::Button(root, "ButtonResume", {0.5f, 0.74f}, {0, 0}, {380, 100}, "Popup_GameMenu_Resume")
        .on_click.add(kit::Call<Popup>(popup, &Popup::OnPopupClose));
    kit::Button(root, "ButtonRestart", {0.5f, 0.6f}, {0, 0}, {380, 100}, "Popup_GameMenu_Restart")
        .on_click.add(kit::Call(popup, &PopupGameMenu::RestartGame));
    kit::Button(root, "ButtonPractice", {0.5f, 0.46f}, {0, 0}, {380, 100}, "Lobby_Practice")
        .on_click.add(kit::Call(popup, &PopupGameMenu::OpenPractice));
    kit::Button(root, "ButtonOptions", {0.5f, 0.32f}, {0, 0}, {380, 100}, "Lobby_Options")
        .on_click.add(kit::Call(popup, &PopupGameMenu::OpenOptions));
    kit::Button(root, "ButtonLobby", {0.5f, 0.18f}, {0, 0}, {380, 100}, "Popup_GameMenu_Lobby")
        .on_click.add(kit::Call(popup, &PopupGameMenu::GoToLobby));
    // Below the panel, where a desktop player looks for the controls.
    Label(root, "TextKeys", {0.5f, -0.1f}, {680, 90}, "Popup_GameMenu_Keys", 26)
        .object()
        .set_active(root.engine().device().has_keyboard());
}

// Closing from outside is forbidden, so the three buttons are the player's ways on: revive for
// jewels, revive by an ad, or go to the result. The texts "5s" and "20" are only starting values;
// the popup gets pointers to both labels so that it can replace them.
void BuildGameOver(Object& root) {
    kit::PopupPanel(root, {600, 760});
    auto& popup = root.add_component<PopupGameOver>();
    ForbidOutsideClose(popup);
    Label(root, "TextTitle", {0.5f, 0.88f}, {520, 80}, "Popup_GameOver_Title", 52);
    platform::Text& count = Label(root, "TextReviveCount", {0.5f, 0.7f}, {300, 120}, "", 90, "5s");
    popup.textReviveCount = &count;
    Object& countObject = count.object();
    // The state shrinks the number from 1.3 times its size to normal in 0.3 seconds. Nothing here
    // plays it; the popup is handed the animator for that.
    auto& pulse = countObject.add_component<Animator>();
    (void)pulse.add_state({.name = "Count",
                           .length = 0.3f,
                           .tracks = {ScaleTrack(countObject, {{0, 1.3f}, {0.3f, 1}})}});
    popup.animationCount = &pulse;

    // The lookup of "Text" below relies on kit::Button giving its label that name. Moving the
    // label's right anchor to 0.64 of the 420 wide button puts it at about 269, which leaves about
    // 151 for the price, 140 wide.
    platform::Button& byJewel = kit::Button(root, "ButtonReviveJewel", {0.5f, 0.5f}, {0, 0},
                                            {420, 100}, "Popup_GameOver_Revive");
    byJewel.on_click.add(kit::Call(popup, &PopupGameOver::ReviveGameByJewel));
    // The label moves left for the price, shown as the jewel counter shows jewels.
    platform::rect_transform(*byJewel.object().find("Text")).set_anchor_max({0.64f, 1});
    popup.textPriceJewel =
        &kit::JewelAmount(byJewel.object(), "Price", {1, 0.5f}, {-80, 0}, {140, 56}, "20", 36);
    kit::Button(root, "ButtonReviveAd", {0.5f, 0.33f}, {0, 0}, {420, 100},
                "Popup_GameOver_ReviveAd")
        .on_click.add(kit::Call(popup, &PopupGameOver::ReviveGameByAds));
    kit::Button(root, "ButtonResult", {0.5f, 0.14f}, {0, 0}, {300, 90}, "Popup_GameOver_Result")
        .on_click.add(kit::Call(popup, &PopupGameOver::GoToGameResult));
}

// No button is made here and closing from outside is forbidden, so ending the countdown is up to
// PopupResumeCount itself. Both sounds are switched off, and the back block is lighter than solid
// so that the stopped game shows through.
void BuildResumeCount(Object& root) {
    platform::RectTransform& rect = platform::rect_transform(root);
    rect.set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect.set_size_delta({300, 300});
    auto& popup = root.add_component<PopupResumeCount>();
    ForbidOutsideClose(popup);
    popup.colorBackBlock = {0, 0, 0, 0.4f};
    popup.isPlayOpenSound = false;
    popup.isPlayCloseSound = false;
    popup.textResumeCount = &Label(root, "TextResumeCount", {0.5f, 0.5f}, {300, 300}, "", 160, "3");
}

// The rank stamp: "OFF" hides both pictures, "F" shows the F stamp, "S~C" stamps the rank and
// then lets its celebration appear.
void BuildRankStamp(Object& parent, PopupGameResult& popup) {
    // The two pictures fill the same square. Each has a CanvasGroup of its own, so a state can
    // hide one while it fades in the other.
    Object& stamp = kit::Element(parent, "RankUI", {0.5f, 0.68f}, {0, 0}, {220, 220});
    Object& sabc = kit::FullScreen(stamp, "ImageRank_SABC");
    auto& sabcImage = kit::AddImage(sabc, {1, 1, 1, 1}, "rank_s");
    sabcImage.set_raycast_target(false);
    auto& sabcGroup = sabc.add_component<platform::CanvasGroup>();
    Object& f = kit::FullScreen(stamp, "ImageRank_F");
    auto& fImage = kit::AddImage(f, {1, 1, 1, 1}, "rank_f");
    fImage.set_raycast_target(false);
    auto& fGroup = f.add_component<platform::CanvasGroup>();

    auto& rank = stamp.add_component<RankUI>();
    rank.imageRank_SABC = &sabcImage;
    rank.imageRank_F = &fImage;
    // Ordered from the lowest rank to the highest. kEffects below uses the same positions, so
    // index 3 is A and index 4 is S in both; a change to one list must be made in the other.
    rank.spritesRank = {"rank_f", "rank_c", "rank_b", "rank_a", "rank_s"};
    constexpr std::array<const char*, 5> kEffects = {"", "", "", "EffectRank_A", "EffectRank_S"};
    for (std::size_t i = 0; i < kEffects.size(); ++i) {
        // F, C and B have no celebration, and their places in effectRank are left as they were.
        if (*kEffects[i] == '\0') continue;
        Object& effect = kit::Element(stamp, kEffects[i], {0.5f, 0.5f}, {0, 0}, {10, 10});
        // S, at index 4, bursts with 40 particles and A with 20; both stay under the limit of 64.
        effect.add_component<platform::ParticleEffect>(
            platform::ParticleSettings{.duration = 0.5f,
                                       .burst_count = i == 4 ? 40 : 20,
                                       .lifetime = 0.8f,
                                       .start_speed = 260,
                                       .start_size = 12,
                                       .start_color = {1, 0.9f, 0.4f, 1},
                                       .max_particles = 64});
        // Starts hidden, so the burst waits for ShowRankEffect, which the "S~C" state calls below.
        effect.set_active(false);
        rank.effectRank[i] = &effect;
    }

    // The event in the last state outlives this function, so it holds a handle and does nothing if
    // the RankUI has gone by then.
    Handle<RankUI> self(rank);
    // All three states set the alpha of both groups, even where it is just 0. Without that, a
    // picture left visible by an earlier state would stay on screen under the next one. In "S~C"
    // the picture drops from double size to 0.9 at 0.25 seconds and settles at 1 by 0.35; the
    // event fires at 0.25, the moment the stamp lands.
    auto& animator = stamp.add_component<Animator>();
    (void)animator.add_state(
        {.name = "OFF", .tracks = {AlphaTrack(sabcGroup, {{0, 0}}), AlphaTrack(fGroup, {{0, 0}})}});
    (void)animator.add_state(
        {.name = "F",
         .length = 0.3f,
         .tracks = {AlphaTrack(sabcGroup, {{0, 0}}), AlphaTrack(fGroup, {{0, 0}, {0.3f, 1}})}});
    (void)animator.add_state(
        {.name = "S~C",
         .length = 0.35f,
         .tracks = {AlphaTrack(fGroup, {{0, 0}}), AlphaTrack(sabcGroup, {{0, 0}, {0.1f, 1}}),
                    ScaleTrack(sabc, {{0, 2}, {0.25f, 0.9f}, {0.35f, 1}})},
         .events = {{0.25f, [self] {
                         if (RankUI* r = self.get()) r->ShowRankEffect();
                     }}}});
    popup.rankUI = &rank;
}

// Left of the rank stamp: a row of bars, one per 40 ms from early to late, over four lines of
// numbers.
void BuildTimingPanel(Object& parent, PopupGameResult& popup) {
    Object& panel = kit::Element(parent, "TimingPanel", {0.17f, 0.69f}, {0, 0}, {184, 280});
    // Added before the histogram because barHeight and barWidth, read from this component, set the
    // sizes below.
    auto& timing = panel.add_component<TimingPanel>();
    Label(panel, "TextTitle", {0.5f, 0.94f}, {184, 34}, "Popup_Result_Timing", 26);
    Object& floor =
        kit::Element(panel, "Histogram", {0.5f, 0.62f}, {0, 0}, {176, timing.barHeight});
    const int bins = TimingSummary::kBins;
    const float pitch = 176.0f / static_cast<float>(bins);
    for (int i = 0; i < bins; ++i) {
        // The centre of slot i as a fraction of the row. With 11 bins, for instance, the pitch is
        // 16: bar 0 is centred at 8 / 176, about 0.045, and bar 5 at 88 / 176, exactly 0.5.
        const float x = (static_cast<float>(i) + 0.5f) * pitch / 176.0f;
        Object& bar =
            kit::Element(floor, "Bar" + std::to_string(i), {x, 0}, {0, 0}, {timing.barWidth, 2});
        platform::RectTransform& rect = platform::rect_transform(bar);
        // With the pivot on its bottom edge, a bar stands on the floor line and grows upwards only
        // when its height changes. A centred pivot would make it grow below the line too. The
        // starting height of 2 leaves a thin mark for a bar without hits.
        rect.set_pivot({0.5f, 0});
        rect.set_anchored_position({0, 0});
        // The middle bar (on time) in the line's colour, early and late ones cooler and warmer.
        const platform::Color color = i == bins / 2  ? platform::Color{1, 0.85f, 0.35f, 1}
                                      : i < bins / 2 ? platform::Color{0.45f, 0.75f, 1, 1}
                                                     : platform::Color{1, 0.55f, 0.45f, 1};
        kit::AddImage(bar, color).set_raycast_target(false);
        // The panel gets the rectangles in bin order, from early to late, so that it can set their
        // heights; `bars` must have room for kBins of them.
        timing.bars[static_cast<std::size_t>(i)] = &rect;
    }
    // These four lines are 0.12 apart, which is 33.6 on a panel 280 high, so the labels, 32 high,
    // just clear one another.
    timing.textMean = &Label(panel, "TextMean", {0.5f, 0.4f}, {184, 32}, "", 24);
    timing.textSpread = &Label(panel, "TextSpread", {0.5f, 0.28f}, {184, 32}, "", 24);
    timing.textEarly = &Label(panel, "TextEarly", {0.5f, 0.16f}, {184, 32}, "", 24);
    timing.textLate = &Label(panel, "TextLate", {0.5f, 0.04f}, {184, 32}, "", 24);
    popup.timingPanel = &timing;
}

// Right of the rank stamp, opposite the timing panel: one line per judgement.
void BuildJudgementCounts(Object& parent, PopupGameResult& popup) {
    Object& panel = kit::Element(parent, "JudgementCounts", {0.83f, 0.69f}, {0, 0}, {184, 180});
    constexpr std::array<const char*, 4> kNames = {"TextPerfect", "TextGreat", "TextGood",
                                                   "TextMiss"};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        // Gives 0.875, 0.625, 0.375 and 0.125, the centres of four equal rows. On 180 that is 45 a
        // row for labels 40 high. The index into textJudgementCount follows kNames, from Perfect
        // to Miss.
        const float y = 0.875f - 0.25f * static_cast<float>(i);
        popup.textJudgementCount[i] = &Label(panel, kNames[i], {0.5f, y}, {184, 40}, "", 26);
    }
}

// The popup component is added first because the helpers for counts, stamp and timing write their
// pointers into it. Labels made with an empty key are for the popup to fill, and their addresses
// are handed over as they are made. Parts that do not belong to every result, such as the two tags
// and the online rank, are built hidden and have to be switched on.
void BuildGameResult(Object& root) {
    kit::PopupPanel(root, {640, 1080});
    auto& popup = root.add_component<PopupGameResult>();
    ForbidOutsideClose(popup);
    Label(root, "TextTitle", {0.5f, 0.94f}, {560, 70}, "Popup_Result_Title", 48);
    popup.textSongTitle = &Label(root, "TextSongTitle", {0.5f, 0.87f}, {580, 60}, "", 34);
    popup.textOutcome = &Label(root, "TextOutcome", {0.5f, 0.82f}, {580, 40}, "", 28);
    BuildJudgementCounts(root, popup);
    BuildRankStamp(root, popup);
    popup.textScore = &Label(root, "TextScore", {0.5f, 0.5f}, {560, 90}, "", 72, "0");
    popup.textCombo = &Label(root, "TextCombo", {0.5f, 0.43f}, {560, 50}, "", 34);
    // Hidden from the start, so a result without an online rank shows no empty place holder text.
    platform::Text& onlineRank = Label(root, "TextOnlineRank", {0.84f, 0.465f}, {200, 44}, "", 30);
    onlineRank.object().set_active(false);
    popup.textOnlineRank = &onlineRank;

    Object& best = kit::Element(root, "TagBest", {0.85f, 0.55f}, {0, 0}, {140, 50});
    kit::AddImage(best, {1, 0.75f, 0.2f, 1}, "tag_best").set_raycast_target(false);
    Label(best, "Text", {0.5f, 0.5f}, {140, 50}, "Popup_Result_Best", 26);
    best.set_active(false);
    popup.tagBest = &best;
    Object& allCombo = kit::Element(root, "TagAllCombo", {0.5f, 0.37f}, {0, 0}, {240, 50});
    kit::AddImage(allCombo, {0.3f, 0.8f, 1, 1}, "tag_all_combo").set_raycast_target(false);
    Label(allCombo, "Text", {0.5f, 0.5f}, {240, 50}, "Popup_Result_AllCombo", 26);
    allCombo.set_active(false);
    popup.tagAllCombo = &allCombo;

    // The icon is kept apart from the number because the popup needs the icon's object as well as
    // the label.
    Object& reward = kit::Element(root, "RewardJewel", {0.5f, 0.3f}, {0, 0}, {300, 70});
    Object& icon = kit::Element(reward, "JewelIcon", {0, 0.5f}, {40, 0}, {56, 56});
    kit::AddImage(icon, {0.45f, 0.85f, 1, 1}, "jewel").set_raycast_target(false);
    popup.resultJewelStartObject = &icon;
    popup.textRewardJewel = &Label(reward, "TextRewardJewel", {0.6f, 0.5f}, {160, 70}, "", 44, "0");

    // The popup gets the button, its object and the glow separately, so it can act on the glow
    // without touching the button.
    platform::Button& bonus =
        kit::Button(root, "ButtonBonus", {0.5f, 0.21f}, {0, 0}, {460, 90}, "Popup_Result_Double");
    bonus.on_click.add(kit::Call(popup, &PopupGameResult::GetBonusRewardByAd));
    popup.getBonusButton = &bonus;
    popup.bonusJewelStartObject = &bonus.object();
    // The glow covers the whole button, and with its raycast target off it is not itself a target
    // for presses.
    Object& glow = kit::FullScreen(bonus.object(), "BonusEffect");
    kit::AddImage(glow, {1, 1, 0.6f, 0.35f}, "button_glow").set_raycast_target(false);
    popup.bonusButtonEffect = &glow;

    // The background picture keeps its raycast target, as it is what a press lands on. The mark on
    // top gives its up and serves only as the toggle's graphic.
    Object& favorite = kit::Element(root, "ToggleFavorite", {0.88f, 0.94f}, {0, 0}, {70, 70});
    kit::AddImage(favorite, {0.25f, 0.25f, 0.35f, 1}, "favorite_off");
    auto& toggle = favorite.add_component<platform::Toggle>();
    Object& mark = kit::FullScreen(favorite, "Mark");
    auto& markImage = kit::AddImage(mark, {1, 0.4f, 0.55f, 1}, "favorite_on");
    markImage.set_raycast_target(false);
    toggle.set_graphic(&markImage);
    // A handle again, so that a late change of the toggle cannot reach a popup that has gone. The
    // listener is written out because it has to pass on the new value, which the plain button
    // calls do not have.
    Handle<PopupGameResult> self(popup);
    toggle.on_value_changed.add([self](bool isOn) {
        if (PopupGameResult* p = self.get()) p->SetSongFavorite(isOn);
    });
    popup.toggleFavorite = &toggle;

    // The centres of these two buttons are 0.44 apart, about 282 on a panel 640 wide, which leaves
    // some 22 between buttons 260 wide.
    kit::Button(root, "ButtonLobby", {0.28f, 0.08f}, {0, 0}, {260, 100}, "Popup_Result_Lobby")
        .on_click.add(kit::Call(popup, &PopupGameResult::GoToLobby));
    kit::Button(root, "ButtonRetry", {0.72f, 0.08f}, {0, 0}, {260, 100}, "Popup_Result_Retry")
        .on_click.add(kit::Call(popup, &PopupGameResult::Retry));

    BuildTimingPanel(root, popup);
    // Shares the 0.17 column with the timing panel. At 640 wide that is about 109 from the left
    // edge, so half of the 180 still fits inside. The popup keeps the button in watchButton.
    platform::Button& watch =
        kit::Button(root, "ButtonWatch", {0.17f, 0.94f}, {0, 0}, {180, 64}, "Popup_Result_Watch");
    watch.on_click.add(kit::Call(popup, &PopupGameResult::WatchReplay));
    popup.watchButton = &watch;
}

} // namespace

// Hands over the builders as functions and builds nothing itself. A builder expects a bare root
// with a RectTransform and adds the popup component on its own, so the type given here must match
// the component its builder adds. A further popup of the game needs both a builder and a line
// here.
void RegisterGamePopups(PopupTemplates& popups) {
    popups.Add(PopupType::PopupNoteTutorial, "PopupNoteTutorial", BuildNoteTutorial);
    popups.Add(PopupType::PopupGameMenu, "PopupGameMenu", BuildGameMenu);
    popups.Add(PopupType::PopupGameOver, "PopupGameOver", BuildGameOver);
    popups.Add(PopupType::PopupResumeCount, "PopupResumeCount", BuildResumeCount);
    popups.Add(PopupType::PopupGameResult, "PopupGameResult", BuildGameResult);
}
