// The lobby scene: the song list with its two tabs, the free-jewel ad button and the calibration
// button, on a panel kept clear of the banner; and the song-row and "more songs soon" templates.
//
// Clickable paths (while shown): Canvas/Lobby/ButtonFreeJewel, Canvas/Lobby/ButtonCalibration,
// Canvas/Lobby/Tabs/TabAll, Canvas/Lobby/Tabs/TabFavorite, and for a row on screen
// Canvas/Lobby/SongList/Content/Song_ID/{ButtonPlay,LockUI,LPPanel,ToggleFavorite,ButtonRemove}.

#include <string>

#include "lobby/lobby_manager.h"
#include "lobby/lobby_song_button.h"
#include "lobby/lock_ui.h"
#include "lobby/scene_lobby.h"
#include "lobby/song_list_scroll.h"
#include "localisation/localizing_text.h"
#include "platform/camera.h"
#include "platform/motion/animator.h"
#include "platform/motion/particle_effect.h"
#include "platform/ui/scroll_rect.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"
#include "ui/dynamic_canvas_scaler.h"

using platform::Animator;
using platform::Engine;
using platform::Handle;
using platform::Object;
using platform::PropertyTrack;
using platform::Vec2;

namespace {

constexpr const char* kRowTemplate = "LobbySongButton";
constexpr const char* kUpdateSoonTemplate = "UpdateSoon";
// The offsets in BuildSongRow are laid out for this size; the "more songs soon" row shares only
// the width.
constexpr Vec2 kRowSize{680, 180};
constexpr int kStarCount = 5;
// Badges in a row, not the number of ranks: rankSprite holds five sprites.
constexpr int kRankBadgeCount = 4;

// The text starts empty. Fixed captions get a key through Localise; the others are handed to the
// row or lock as fields.
platform::Text& Label(Object& parent, const std::string& name, Vec2 anchor, Vec2 position,
                      Vec2 size, int fontSize,
                      platform::TextAlignment alignment = platform::TextAlignment::MiddleCenter) {
    return kit::AddText(kit::Element(parent, name, anchor, position, size), "", fontSize,
                        alignment);
}

void Localise(platform::Text& label, const std::string& key) {
    label.object().add_component<LocalizingText>().key = key;
}

// A colour's alpha driven by an animation track.
PropertyTrack AlphaTrack(platform::Graphic& graphic, std::vector<platform::Keyframe> keys) {
    // The track holds a handle, not a reference, so once the graphic is destroyed the setter finds
    // null and does nothing.
    Handle<platform::Graphic> target(graphic);
    return {[target](float alpha) {
                if (platform::Graphic* g = target.get()) {
                    // Only the alpha is replaced, so the image keeps its tint.
                    platform::Color c = g->color();
                    c.a = alpha;
                    g->set_color(c);
                }
            },
            std::move(keys)};
}

// The record panel: dim without music on the device, lit when it can be previewed, turning
// while its song is the music playing.
Animator& BuildRecordPanel(Object& panel) {
    // The disc is a child of its own, so that it turns while the panel and its tap area stay
    // still.
    Object& disc = kit::Element(panel, "Disc", {0.5f, 0.5f}, {0, 0}, {130, 130});
    auto& discImage = kit::AddImage(disc, {0.9f, 0.9f, 0.95f, 1}, "lp_disc");
    discImage.set_raycast_target(false);
    Handle<Object> spinning(disc);
    // One full turn in 2, the same as the length of the Playing state. As -360 and 0 look alike,
    // the loop has no visible jump; change both lengths together.
    PropertyTrack spin{[spinning](float degrees) {
                           if (Object* d = spinning.get()) d->set_local_rotation(degrees);
                       },
                       {{0, 0}, {2, -360}}};
    // A single key at 0 sets the disc upright again. Without it, a disc leaving Playing would stay
    // at the angle it had reached.
    PropertyTrack still{[spinning](float degrees) {
                            if (Object* d = spinning.get()) d->set_local_rotation(degrees);
                        },
                        {{0, 0}}};
    // The states follow the parameter SongState: below 0.5 NoMusic, between 0.5 and 1.5 Ready,
    // above 1.5 Playing. The whole values 0, 1 and 2 thus fall well clear of the thresholds. The
    // transitions name no state to start from.
    auto& animator = panel.add_component<Animator>();
    (void)animator.add_state({.name = "NoMusic",
                              .length = 0.1f,
                              .tracks = {AlphaTrack(discImage, {{0, 0.35f}}), still}});
    (void)animator.add_state(
        {.name = "Ready", .length = 0.1f, .tracks = {AlphaTrack(discImage, {{0, 1}}), still}});
    (void)animator.add_state({.name = "Playing",
                              .length = 2,
                              .loop = platform::Looping::Yes,
                              .tracks = {AlphaTrack(discImage, {{0, 1}}), spin}});
    using platform::Condition;
    (void)animator.add_transition(
        {.to = "NoMusic", .conditions = {Condition::less("SongState", 0.5f)}});
    (void)animator.add_transition({.to = "Ready",
                                   .conditions = {Condition::greater("SongState", 0.5f),
                                                  Condition::less("SongState", 1.5f)}});
    (void)animator.add_transition(
        {.to = "Playing", .conditions = {Condition::greater("SongState", 1.5f)}});
    return animator;
}

// A short pulse of the element's scale, then rest.
Animator& BuildPulse(Object& element, const std::string& state, float length) {
    // The scale goes from 1 to 1.15 at half the length and back to 1, so with a length of 0.3 the
    // peak is at 0.15. The pulse then moves on to Idle, which has no tracks and leaves the scale
    // at the 1 it ended on.
    Handle<Object> target(element);
    PropertyTrack scale{[target](float s) {
                            if (Object* o = target.get()) o->set_local_scale({s, s, 1});
                        },
                        {{0, 1}, {length / 2, 1.15f}, {length, 1}}};
    auto& animator = element.add_component<Animator>();
    (void)animator.add_state({.name = "Idle", .length = 0.1f});
    (void)animator.add_state(
        {.name = state, .length = length, .next_state = "Idle", .tracks = {scale}});
    return animator;
}

// Builds one row as a template: each part is placed from the row's left or right edge, then handed
// to a LobbySongButton field, through which the row fills it for its song. Taps go back to the
// row's own methods. Parts made later are drawn over earlier ones.
void BuildSongRow(Object& root) {
    platform::rect_transform(root).set_size_delta(kRowSize);
    kit::AddImage(root, {0.14f, 0.16f, 0.27f, 1}, "song_row");
    auto& row = root.add_component<LobbySongButton>();
    // For the favourite toggle's listener, which must not reach a row that has been destroyed.
    Handle<LobbySongButton> self(row);

    // Record panel (preview) on the left, with the song's number above it.
    Object& panel = kit::Element(root, "LPPanel", {0, 0.5f}, {95, 0}, {150, 150});
    // Invisible, but it makes the whole 150 by 150 panel tappable; the disc itself ignores taps.
    kit::AddImage(panel, {0, 0, 0, 0}, "lp_panel");
    row.LPPanelAnimation = &BuildRecordPanel(panel);
    panel.add_component<platform::Button>().on_click.add(
        kit::Call(row, &LobbySongButton::OnClickSongPlayButton));
    row.textSongIndex = &Label(root, "TextSongIndex", {0, 1}, {28, -22}, {50, 36}, 26);

    // Title, stars, best score and rank badges in the middle.
    // Up to the favourite mark's left edge; the row fits a long title's font to it.
    row.textSongName = &Label(root, "TextSongName", {0, 0.5f}, {315, 45}, {290, 56}, 36,
                              platform::TextAlignment::MiddleLeft);
    Object& tier = kit::Element(root, "Tier", {0, 0.5f}, {280, 0}, {200, 30});
    // Names count from 1 but offsets from 0: Star1 is centred at 15 and Star5 at 159, so the last
    // one ends at 174, inside the 200 units of Tier.
    for (int k = 1; k <= kStarCount; ++k)
        kit::AddImage(kit::Element(tier, "Star" + std::to_string(k), {0, 0.5f},
                                   {15 + 36.0f * static_cast<float>(k - 1), 0}, {30, 30}),
                      {1, 0.85f, 0.3f, 1}, "star")
            .set_raycast_target(false);
    // The row gets the parent of the stars, not the single images, so it depends on the children
    // made above.
    row.tierparent = &tier;
    // Artist and licence of a song that asks for credit, along the row's lower edge.
    row.textSongCredit = &Label(root, "TextSongCredit", {0, 0.5f}, {370, -80}, {400, 22}, 19,
                                platform::TextAlignment::MiddleLeft);
    row.textBestScore = &Label(root, "TextBestScore", {0, 0.5f}, {310, -50}, {220, 36}, 28,
                               platform::TextAlignment::MiddleLeft);
    Object& ranks = kit::Element(root, "Ranks", {0, 0.5f}, {490, -50}, {180, 40});
    // Badges are 45 apart from 20 on: the fourth is centred at 155 and ends at 175, within the 180
    // units of Ranks.
    for (int i = 0; i < kRankBadgeCount; ++i) {
        Object& badge = kit::Element(ranks, "Rank" + std::to_string(i), {0, 0.5f},
                                     {20 + 45.0f * static_cast<float>(i), 0}, {40, 40});
        auto& image = kit::AddImage(badge, {1, 1, 1, 1}, "rank_f");
        image.set_raycast_target(false);
        // Pushed from left to right, so imageRank[0] is the leftmost badge.
        row.imageRank.push_back(&image);
    }
    row.rankSprite = {"rank_f", "rank_c", "rank_b", "rank_a", "rank_s"};

    // A sticker on the record panel's lower corner, clear of the title and the score.
    Object& tagNew = kit::Element(root, "TagNew", {0, 0}, {140, 32}, {70, 30});
    kit::AddImage(tagNew, {0.9f, 0.25f, 0.3f, 1}, "tag_new").set_raycast_target(false);
    Localise(kit::AddText(kit::FullScreen(tagNew, "Text"), "", 22), "Lobby_New");
    row.tagNew = &tagNew;

    // Favourite mark at the top right, play button or lock badge on the right.
    Object& favourite = kit::Element(root, "ToggleFavorite", {1, 1}, {-185, -40}, {60, 60});
    // This picture stays visible in both states; the checkmark laid over it is the toggle's
    // graphic and shows only when the toggle is on.
    kit::AddImage(favourite, {0.3f, 0.3f, 0.4f, 1}, "favorite_off");
    auto& toggle = favourite.add_component<platform::Toggle>();
    Object& mark = kit::FullScreen(favourite, "Checkmark");
    auto& markImage = kit::AddImage(mark, {1, 0.4f, 0.5f, 1}, "favorite_on");
    markImage.set_raycast_target(false);
    toggle.set_graphic(&markImage);
    // Runs on every notified change, not only on taps. Code that merely shows a song's stored
    // state should set the toggle with Notify::No, or it will call SetSongFavorite again.
    toggle.on_value_changed.add([self](bool isOn) {
        if (LobbySongButton* r = self.get()) r->SetSongFavorite(isOn);
    });
    row.toggleFavorite = &toggle;

    // Songs of the player's own can be removed (after a question).
    platform::Button& remove =
        kit::Button(root, "ButtonRemove", {1, 1}, {-255, -40}, {60, 60}, "Lobby_RemoveSong");
    remove.on_click.add(kit::Call(row, &LobbySongButton::OnClickRemoveButton));
    // The object is kept rather than the button, so the row can show or hide it as a whole.
    row.buttonRemove = &remove.object();

    platform::Button& play =
        kit::Button(root, "ButtonPlay", {1, 0.5f}, {-80, -10}, {130, 110}, "Lobby_Play");
    play.on_click.add(kit::Call(row, &LobbySongButton::OnClickPlayButton));
    // The state is named by the constant in LobbySongButton, so the name played and the name built
    // cannot drift apart.
    row.buttonPlay = &BuildPulse(play.object(), LobbySongButton::kPlayAnimation, 0.3f);

    // Same place and size as the play button. While both are active the lock, made later, lies on
    // top and takes the taps.
    Object& lock = kit::Element(root, "LockUI", {1, 0.5f}, {-80, -10}, {130, 110});
    kit::AddImage(lock, {0.25f, 0.22f, 0.35f, 1}, "lock_badge");
    auto& lockUI = lock.add_component<LockUI>();
    lockUI.spriteAds = "lock_ads";
    lockUI.spriteJewel = "lock_jewel";
    auto& lockPicture =
        kit::AddImage(kit::Element(lock, "ImageType", {0.5f, 0.5f}, {0, 20}, {44, 44}),
                      {1, 1, 1, 1}, "lock_jewel");
    lockPicture.set_raycast_target(false);
    lockUI.imageType = &lockPicture;
    lockUI.textPrice = &Label(lock, "TextPrice", {0.5f, 0.5f}, {0, -28}, {120, 36}, 28);
    // A tap on the lock goes to the row's UnlockSong; the LockUI only holds the pictures and the
    // price.
    lock.add_component<platform::Button>().on_click.add(
        kit::Call(row, &LobbySongButton::UnlockSong));
    row.lockUI = &lockUI;

    // Unlock effects over the right side.
    Object& glow = kit::Element(root, "Glow", {1, 0.5f}, {-80, -10}, {170, 150});
    auto& glowImage = kit::AddImage(glow, {1, 0.95f, 0.6f, 0}, "unlock_glow");
    glowImage.set_raycast_target(false);
    // Idle holds the alpha at 0, so the glow is gone at rest. The flash rises to 0.9 at 0.15 and
    // is back at 0 by 0.6, the full length of its state.
    auto& glowAnimator = glow.add_component<Animator>();
    (void)glowAnimator.add_state(
        {.name = "Idle", .length = 0.1f, .tracks = {AlphaTrack(glowImage, {{0, 0}})}});
    (void)glowAnimator.add_state(
        {.name = LobbySongButton::kGlowAnimation,
         .length = 0.6f,
         .next_state = "Idle",
         .tracks = {AlphaTrack(glowImage, {{0, 0}, {0.15f, 0.9f}, {0.6f, 0}})}});
    row.glowAnimation = &glowAnimator;
    // Does not play on awake, or each row would burst as soon as it is created. One burst of 24
    // fits the limit of 32; a second within the lifetime of 0.6 would not fit whole.
    Object& burst = kit::Element(root, "UnlockParticle", {1, 0.5f}, {-80, -10}, {10, 10});
    row.unlockparticle = &burst.add_component<platform::ParticleEffect>(
        platform::ParticleSettings{.duration = 0.3f,
                                   .burst_count = 24,
                                   .lifetime = 0.6f,
                                   .start_speed = 260,
                                   .start_size = 10,
                                   .start_color = {1, 0.9f, 0.5f, 1},
                                   .max_particles = 32,
                                   .play_on_awake = platform::PlayOnAwake::No});
}

// As wide as a song row but lower, 140 instead of 180, so it lines up with the rows in the list.
void BuildUpdateSoon(Object& root) {
    platform::rect_transform(root).set_size_delta({kRowSize.x, 140});
    kit::AddImage(root, {0.1f, 0.11f, 0.2f, 1}, "song_row_soon");
    Localise(kit::AddText(kit::FullScreen(root, "Text"), "", 32), "Lobby_UpdateSoon");
}

// Has to run before BuildSongList, which dereferences both lookups without a test.
void RegisterRowTemplates(Engine& engine) {
    // Registered once: scene data keeps references to templates across lobby visits.
    if (!engine.find_template(kRowTemplate)) engine.register_template(kRowTemplate, BuildSongRow);
    if (!engine.find_template(kUpdateSoonTemplate))
        engine.register_template(kUpdateSoonTemplate, BuildUpdateSoon);
}

// The view is the fixed window that clips and catches drags, and Content is the part that moves
// inside it. The object names are part of the clickable paths.
SongListScroll& BuildSongList(Engine& engine, Object& panel) {
    Object& view = engine.create_object("SongList", &panel);
    auto& rect = platform::rect_transform(view);
    rect.set_anchors({0, 0}, {1, 1});
    // The margins keep clear of the neighbours: the calibration button ends 155 units above the
    // panel's bottom, below the 200 left here, and the tabs end 205 units under its top, within
    // the 210.
    rect.set_offset_min({20, 200});
    rect.set_offset_max({-20, -210});
    kit::AddImage(view, {0, 0, 0, 0}); // catches drags between rows
    view.add_component<platform::RectMask>();
    auto& list = view.add_component<SongListScroll>();
    Object& content = engine.create_object("Content", &view);
    list.set_content(&platform::rect_transform(content));
    list.scrollType = ScrollType::Vertical;
    list.contentCornerPos = ScrollContentPos::Up_Center;
    // One row per line. With a row height of 180 and a spacing of 16, row tops lie 196 apart.
    list.itemCountInLine = 1;
    list.spacing_Y = 16;
    list.padding_top = 12;
    list.padding_bottom = 12;
    list.lobbySongButtonPrefab = *engine.find_template(kRowTemplate);
    list.updateSoon = *engine.find_template(kUpdateSoonTemplate);
    Object& hint = kit::Element(view, "EmptyHint", {0.5f, 1}, {0, -160}, {640, 200});
    list.emptyHint = &kit::AddText(hint, "", 34);
    // Hidden at first, so an empty hint never shows before the list has something to say.
    hint.set_active(false);
    // Floats over the list's bottom right corner, on the My songs tab only.
    platform::Button& add =
        kit::Button(view, "ButtonAddSongs", {1, 0}, {-150, 70}, {260, 90}, "Lobby_MySongs_Add");
    add.on_click.add(kit::Call(list, &SongListScroll::PickSongs));
    // The list gets the button itself, as it appears on one tab only and starts hidden here.
    list.addSongsButton = &add;
    list.addSongsRoom = 110;
    add.object().set_active(false);
    return list;
}

// A tab is a toggle with a highlight as its graphic. Its listener passes the toggle itself to the
// list, so one method can serve all tabs.
platform::Toggle& BuildTab(Object& tabs, const std::string& name, float x, float width,
                           const std::string& key, SongListScroll& list,
                           platform::ToggleGroup& group) {
    Object& tab = kit::Element(tabs, name, {0.5f, 0.5f}, {x, 0}, {width, 80});
    kit::AddImage(tab, {0.18f, 0.2f, 0.32f, 1}, "tab");
    auto& toggle = tab.add_component<platform::Toggle>();
    Object& selected = kit::FullScreen(tab, "Selected");
    auto& selectedImage = kit::AddImage(selected, {0.35f, 0.45f, 0.85f, 1}, "tab_selected");
    selectedImage.set_raycast_target(false);
    toggle.set_graphic(&selectedImage);
    Localise(kit::AddText(kit::FullScreen(tab, "Text"), "", 34), key);
    Handle<SongListScroll> target(list);
    Handle<platform::Toggle> self(toggle);
    // The new value is dropped, as the list can read it from the toggle. A switch changes two
    // tabs, one going off and one going on, so SongTapChange must cope with both calls.
    toggle.on_value_changed.add([target, self](bool) {
        if (SongListScroll* l = target.get())
            if (platform::Toggle* t = self.get()) l->SongTapChange(*t);
    });
    // The group makes the tabs exclusive: turning one on turns the others off.
    toggle.set_group(&group);
    return toggle;
}

} // namespace

// The order matters: templates come before the list that looks them up, the manager before the
// buttons that call it, and the list before the tabs whose listeners point to it.
void BuildLobbyScene(Engine& engine) {
    RegisterRowTemplates(engine);
    engine.create_object("SceneLobby").add_component<SceneLobby>().sceneType = SceneType::Lobby;
    auto& camera = engine.create_object("LobbyCamera").add_component<platform::Camera>();
    camera.space = platform::CameraSpace::ScreenPixels;
    auto& manager = engine.create_object("LobbyManager").add_component<LobbyManager>();
    manager.lobbyCamera = &camera;

    Object& canvas = kit::Canvas(engine, "Canvas", 0);
    kit::AddImage(kit::FullScreen(canvas, "Background"), {1, 1, 1, 1}, "lobby_background");
    // Everything else sits on a panel whose bottom edge clears the banner.
    Object& panel = kit::FullScreen(canvas, "Lobby");
    // The background hangs on the canvas and not on this panel, so it still fills the whole screen
    // when the panel shrinks for the banner. The panel needs the canvas's scaler for that.
    panel.add_component<BannerScreenPanel>().canvsScaler =
        canvas.get_component<DynamicCanvasScaler>();

    platform::Button& freeJewel =
        kit::Button(panel, "ButtonFreeJewel", {0, 1}, {180, -70}, {320, 90}, "Lobby_FreeJewel");
    // The label on the left, what the video gives on the right.
    platform::rect_transform(*freeJewel.object().find("Text")).set_anchor_max({0.66f, 1});
    freeJewel.object().find("Text")->get_component<platform::Text>()->set_font_size(32);
    // The amount comes from LobbyManager::kRewardAdJewels, a different constant from the shop's.
    kit::JewelAmount(freeJewel.object(), "Reward", {1, 0.5f}, {-60, 0}, {110, 50},
                     "+" + std::to_string(LobbyManager::kRewardAdJewels), 30);
    freeJewel.on_click.add(kit::Call(manager, &LobbyManager::ShowLobbyRewardAd));
    manager.rewardAdsButton = &freeJewel.object();

    SongListScroll& list = BuildSongList(engine, panel);
    manager.songListScroll = &list;

    // Three tabs of 200 at -215, 0 and 215 leave gaps of 15 and reach to 315 on each side, just
    // inside the 640 units here.
    Object& tabs = kit::Element(panel, "Tabs", {0.5f, 1}, {0, -165}, {640, 80});
    auto& group = tabs.add_component<platform::ToggleGroup>();
    platform::Toggle& all =
        BuildTab(tabs, SongListScroll::kTabAll, -215, 200, "Lobby_Tab_All", list, group);
    BuildTab(tabs, SongListScroll::kTabFavorite, 0, 200, "Lobby_Tab_Favorite", list, group);
    // This is the only tab the list keeps a pointer to.
    list.tabMySongs =
        &BuildTab(tabs, SongListScroll::kTabMySongs, 215, 200, "Lobby_Tab_MySongs", list, group);
    // Marks the first tab as selected without running its listener, so SongTapChange is not called
    // while the scene is still being built.
    all.set_is_on(true, platform::Notify::No);

    // Centred 110 above the panel's bottom and 90 high, it ends at 155; raising it by more than 45
    // would run it into the list.
    kit::Button(panel, "ButtonCalibration", {0.5f, 0}, {0, 110}, {320, 90}, "Lobby_Calibration")
        .on_click.add(kit::Call(manager, &LobbyManager::GoToSyncRhythm));
}
