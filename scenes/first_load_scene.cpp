// The boot scene: its controller, and the managers that live for the whole run under one
// object kept across scene loads.

#include "app/dont_destory_object.h"
#include "app/loading.h"
#include "app/object_generator.h"
#include "app/scene_control_manager.h"
#include "app/scene_first_load.h"
#include "app/scene_loading.h"
#include "audio/sound_manager.h"
#include "lobby/my_song_import.h"
#include "localisation/localizing_string_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/camera.h"
#include "platform/motion/animator.h"
#include "platform/motion/particle_effect.h"
#include "player/player_data_manager.h"
#include "popups/back_blocking.h"
#include "popups/popup_manager.h"
#include "scenes/player_links.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"
#include "services/admob_manager.h"
#include "songs/content_download_manager.h"
#include "songs/game_data_manager.h"
#include "ui/dynamic_canvas_scaler.h"
#include "ui/effect_manager.h"
#include "ui/jewel_effect.h"
#include "ui/jewel_text.h"
#include "ui/ui_manager.h"

using platform::Animator;
using platform::CanvasGroup;
using platform::Engine;
using platform::Handle;
using platform::Object;

namespace {

// Over the lobby and its jewel counter, under the popups (a warning dims it).
constexpr int kImportSortOrder = 25;
// Higher orders lie on top: the loading overlay covers the popups, and a scene transition covers
// both.
constexpr int kPopupSortOrder = 30;
constexpr int kLoadingSortOrder = 90;
constexpr int kTransitionSortOrder = 100;
constexpr float kFadeLength = 0.3f;
constexpr float kDissolveCoverLength = 0.1f;
constexpr float kDissolveUncoverLength = 0.5f;

// Makes a track that moves the group's alpha from `from` at time 0 to `to` at `length`. The setter
// holds a handle, not a reference, so a track that outlives its group does nothing.
platform::PropertyTrack AlphaTrack(CanvasGroup& group, float from, float to, float length) {
    Handle<CanvasGroup> handle(group);
    return {[handle](float alpha) {
                if (CanvasGroup* g = handle.get()) g->set_alpha(alpha);
            },
            {{0, from}, {length, to}}};
}

// A black sheet over the whole screen: LoadingStart brings it from clear to opaque in 0.3 seconds
// and LoadingEnd takes it back. The state names are the same as in BuildDissolve, so either
// animator can be driven in the same way.
Animator& BuildFade(Object& parent) {
    Object& fade = kit::FullScreen(parent, "Fade");
    kit::AddImage(fade, {0, 0, 0, 1});
    auto& group = fade.add_component<CanvasGroup>();
    // Matches the first key of LoadingStart, so the sheet does not flash black before the
    // animation sets its alpha.
    group.set_alpha(0);
    auto& animator = fade.add_component<Animator>();
    (void)animator.add_state({.name = "LoadingStart",
                              .length = kFadeLength,
                              .tracks = {AlphaTrack(group, 0, 1, kFadeLength)}});
    (void)animator.add_state({.name = "LoadingEnd",
                              .length = kFadeLength,
                              .tracks = {AlphaTrack(group, 1, 0, kFadeLength)}});
    fade.set_active(false);
    return animator;
}

Animator& BuildDissolve(Object& parent) {
    Object& dissolve = kit::FullScreen(parent, "Dissolve");
    // Clear until the capture of the old screen is on it (SceneLoading_Dissolve).
    auto& image = kit::AddImage(dissolve, {1, 1, 1, 0});
    // Two alphas are at work: the image's own hides it until there is a capture, and the group's
    // carries the dissolve.
    auto& group = dissolve.add_component<CanvasGroup>();
    auto& owner = dissolve.add_component<SceneLoading_Dissolve>();
    owner.image = &image;
    // The events below keep this handle and test it before use, since the animator's states may
    // still hold them when the component is gone.
    Handle<SceneLoading_Dissolve> self(owner);
    auto& animator = dissolve.add_component<Animator>();
    // The old screen is captured as the cover phase begins, shown whole while covered, and
    // dissolves away as the new scene is uncovered.
    (void)animator.add_state({.name = "LoadingStart",
                              .length = kDissolveCoverLength,
                              .tracks = {AlphaTrack(group, 1, 1, kDissolveCoverLength)},
                              .events = {{0, [self] {
                                              // Runs at time 0 of the cover phase, while the old
                                              // scene is still there to be captured. The track
                                              // holds the alpha at 1 for the whole phase, so the
                                              // capture does not fade in.
                                              if (self) self->SetImageByScreenShot();
                                          }}}});
    (void)animator.add_state({.name = "LoadingEnd",
                              .length = kDissolveUncoverLength,
                              .tracks = {AlphaTrack(group, 1, 0, kDissolveUncoverLength)},
                              .events = {{kDissolveUncoverLength, [self] {
                                              // Runs at 0.5 seconds, the end of the state, when
                                              // the capture has faded out completely.
                                              if (self) self->EndLoading();
                                          }}}});
    dissolve.set_active(false);
    return animator;
}

// The canvas hangs under the manager's own object, and so under Managers. That keeps the
// transition alive while the scenes below it are exchanged.
void BuildSceneControl(Engine& engine, Object& managers) {
    Object& holder = engine.create_object("SceneControlManager", &managers);
    auto& manager = holder.add_component<SceneControlManager>();
    Object& canvas = kit::Canvas(engine, "TransitionCanvas", kTransitionSortOrder, &holder);
    Object& loadingObject = kit::FullScreen(canvas, "SceneLoading");
    auto& loading = loadingObject.add_component<SceneLoading>();
    // Indexed by the transition type's value: the fade is 0, the dissolve 1.
    loading.loadingAnimation = {&BuildFade(loadingObject), &BuildDissolve(loadingObject)};
    manager.sceneLoading = &loading;
}

// Builds the popup manager with its own camera and canvas, and hands it the parts it works with.
// The order follows the hierarchy: canvas, then the parent for popups, then the dark block inside
// that parent.
void BuildPopupLayer(Engine& engine, Object& managers) {
    Object& holder = engine.create_object("PopupManager", &managers);
    auto& manager = holder.add_component<PopupManager>();
    // The template must be registered by now, as the result is dereferenced at once;
    // StartApplication registers before it opens this scene.
    manager.popupListPrefab = *engine.find_template("PopupList");
    Object& cameraObject = engine.create_object("PopupCamera", &holder);
    auto& camera = cameraObject.add_component<platform::Camera>();
    camera.space = platform::CameraSpace::ScreenPixels;
    camera.depth = 10;
    manager.popupCamera = &camera;
    Object& canvas = kit::Canvas(engine, "PopupCanvas", kPopupSortOrder, &holder);
    manager.canvasScaler = canvas.get_component<DynamicCanvasScaler>();
    Object& parent = kit::FullScreen(canvas, "PopupParent");
    manager.popupParent = &parent;
    Object& block = kit::FullScreen(parent, "BackBlock");
    kit::AddImage(block, {0, 0, 0, 0.78431f});
    block.add_component<BackBlocking>();
    // Starts hidden; the manager holds the pointer to it, so it can be shown when needed.
    block.set_active(false);
    manager.backBlockPanel = &block;
}

// Builds the dark sheet with a text, a bar and a progress line, and gives Loading a pointer to
// each part it has to change. The sheet alone is switched off at the end; the Loading component
// sits on the holder and stays active.
void BuildLoadingOverlay(Engine& engine, Object& managers) {
    Object& holder = engine.create_object("Loading", &managers);
    auto& loading = holder.add_component<Loading>();
    Object& canvas = kit::Canvas(engine, "LoadingCanvas", kLoadingSortOrder, &holder);
    Object& overlay = kit::FullScreen(canvas, "LoadingUI");
    kit::AddImage(overlay, {0, 0, 0, 0.85f});
    loading.loadingUI = &overlay.add_component<CanvasGroup>();
    Object& text = kit::Element(overlay, "LoadingText", {0.5f, 0.5f}, {0, 0}, {640, 80});
    loading.loadingText = &kit::AddText(text, "", 36);
    Object& bar = kit::Element(overlay, "ProgressBar", {0.5f, 0.5f}, {0, -70}, {420, 16});
    kit::AddImage(bar, {1, 1, 1, 0.2f});
    Object& fill = kit::FullScreen(bar, "Fill");
    kit::AddImage(fill, {0.45f, 0.85f, 1, 1});
    loading.progressFill = fill.get_component<platform::RectTransform>();
    // With the right anchor at 0 the fill has no width, so the bar starts empty. Progress is a
    // matter of moving that anchor: at 0.25 the fill covers 105 of the bar's 420 units.
    loading.progressFill->set_anchor_max({0, 1});
    Object& progress = kit::Element(overlay, "ProgressText", {0.5f, 0.5f}, {0, -115}, {420, 50});
    loading.progressText = &kit::AddText(progress, "", 30);
    overlay.set_active(false);
}

// A panel at the bottom of the screen, over the end of the song list and clear of the lobby's
// button and the banner: what is being imported, a bar, how far along. Touches pass through it.
void BuildMySongImport(Engine& engine, Object& managers) {
    Object& holder = engine.create_object("MySongImport", &managers);
    auto& import = holder.add_component<MySongImport>();
    Object& canvas = kit::Canvas(engine, "ImportCanvas", kImportSortOrder, &holder);
    // Anchored to the middle of the bottom edge and raised by 330, so it keeps its distance from
    // the bottom on screens of different heights.
    Object& panel = kit::Element(canvas, "ImportUI", {0.5f, 0}, {0, 330}, {660, 118});
    // Lighter than the song rows it lies over, so that it reads as a layer of its own.
    kit::AddImage(panel, {0.2f, 0.24f, 0.48f, 0.97f}, "jewel_panel").set_raycast_target(false);
    auto& group = panel.add_component<CanvasGroup>();
    group.set_blocks_raycasts(false);
    import.importUI = &group;
    Object& line = kit::Element(panel, "ImportText", {0.5f, 1}, {0, -34}, {612, 46});
    import.importText = &kit::AddText(line, "", 30, platform::TextAlignment::MiddleLeft);
    // The position is that of the bar's centre: 230 is half its width of 460, which leaves a
    // margin of 26 at the left. A new width needs a new half here.
    Object& bar = kit::Element(panel, "ProgressBar", {0, 0}, {26 + 230, 34}, {460, 14});
    kit::AddImage(bar, {0, 0, 0, 0.35f}).set_raycast_target(false);
    Object& fill = kit::FullScreen(bar, "Fill");
    kit::AddImage(fill, {0.45f, 0.85f, 1, 1}).set_raycast_target(false);
    import.progressFill = fill.get_component<platform::RectTransform>();
    import.progressFill->set_anchor_max({0, 1});
    // The same sum from the right edge: 65 is half of 130, with a margin of 26. In the 660 wide
    // panel the text starts at 504, clear of the bar's end at 486.
    Object& progress = kit::Element(panel, "ProgressText", {1, 0}, {-26 - 65, 34}, {130, 40});
    import.progressText = &kit::AddText(progress, "", 26, platform::TextAlignment::MiddleRight);
    panel.set_active(false);
}

void BuildSound(Engine& engine, Object& managers) {
    Object& holder = engine.create_object("SoundManager", &managers);
    auto& sound = holder.add_component<SoundManager>();
    // Both sound lists must already be registered as templates, since they are dereferenced here
    // without a fallback.
    sound.SFXListPrefab = *engine.find_template("SFXList");
    sound.MusicListPrefab = *engine.find_template("MusicList");
    // Music and effects get a source each, so that one can be controlled without touching the
    // other.
    sound.AS_Music = &engine.create_object("Music", &holder).add_component<platform::AudioSource>();
    sound.AS_SFX = &engine.create_object("SFX", &holder).add_component<platform::AudioSource>();
}

// Builds the jewel counter, its camera and canvas, and the effects that fly over it. The templates
// come first because EffectManager is given one of them further down. Each is registered only if
// it is not found, so running this again does not register it twice.
void BuildCurrencyLayer(Engine& engine, Object& managers) {
    // The flying jewel and the lobby's touch effect, copied by EffectManager.
    if (!engine.find_template(JewelEffect::kJewelPrefabPath))
        engine.register_template(JewelEffect::kJewelPrefabPath, [](Object& root) {
            platform::RectTransform& rect = platform::rect_transform(root);
            rect.set_size_delta({44, 44});
            // Takes no touches, so a jewel in flight does not block a button beneath it.
            kit::AddImage(root, {0.45f, 0.85f, 1, 1}, "jewel").set_raycast_target(false);
        });
    if (!engine.find_template("TouchEffect"))
        engine.register_template("TouchEffect", [](Object& root) {
            platform::RectTransform& rect = platform::rect_transform(root);
            rect.set_size_delta({90, 90});
            kit::AddImage(root, {1, 1, 1, 0.6f}, "touch_effect").set_raycast_target(false);
        });

    Object& holder = engine.create_object("UIManager", &managers);
    auto& ui = holder.add_component<UIManager>();
    Object& layer = engine.create_object("CurrencyLayer", &holder);
    auto& camera = engine.create_object("JewelCamera", &layer).add_component<platform::Camera>();
    camera.space = platform::CameraSpace::ScreenPixels;
    // Depth and sort order come from UIManager's constants, so the layer starts out in the place
    // that UIManager calls the under layer.
    camera.depth = UIManager::kUnderLayerDepth;
    ui.jewelCamera = &camera;
    Object& canvas = kit::Canvas(engine, "JewelCanvas", UIManager::kUnderLayerSortOrder, &layer);
    ui.jewelCanvas = canvas.get_component<platform::Canvas>();

    // The counter, at the top right of the screen.
    Object& panel = kit::Element(canvas, "JewelPanel", {1, 1}, {-170, -60}, {300, 76});
    kit::AddImage(panel, {0.08f, 0.09f, 0.16f, 0.85f}, "jewel_panel");
    Object& icon = kit::Element(panel, "JewelTarget", {0, 0.5f}, {40, 0}, {56, 56});
    kit::AddImage(icon, {0.45f, 0.85f, 1, 1}, "jewel").set_raycast_target(false);
    // The icon, not the whole panel, is the target, so its place on the counter is what UIManager
    // is given.
    ui.jewelTarget = icon.get_component<platform::RectTransform>();
    Object& sparkle = engine.create_object("JewelSparkle", &icon);
    // Does not play by itself when the layer is switched on. The limit of 32 particles leaves room
    // for four bursts of 8 at the same time.
    ui.jewelEffect = &sparkle.add_component<platform::ParticleEffect>(
        platform::ParticleSettings{.duration = 0.3f,
                                   .burst_count = 8,
                                   .lifetime = 0.4f,
                                   .start_speed = 80,
                                   .start_size = 10,
                                   .start_color = {0.7f, 0.95f, 1, 1},
                                   .max_particles = 32,
                                   .play_on_awake = platform::PlayOnAwake::No});
    Object& label = kit::Element(panel, "TextJewel", {0.5f, 0.5f}, {10, 0}, {150, 60});
    auto& counter = label.add_component<JewelText>();
    counter.textJewel = &kit::AddText(label, "0", 38, platform::TextAlignment::MiddleRight);
    counter.isAutoJewelText = false; // counted up by the flying jewels
    ui.jewelText = &counter;
    kit::Button(panel, "ButtonShop", {1, 0.5f}, {-32, 0}, {56, 56}, "", "+")
        .on_click.add(kit::Call(ui, &UIManager::OpenPopupShop));

    // Effects fly on the counter's canvas, so they show wherever the counter shows.
    Object& effects = engine.create_object("EffectManager", &managers);
    // Must follow the canvas, the camera and the TouchEffect template, as it is given all three.
    // It sits outside the currency layer, so the component stays active when that layer is off.
    auto& effectManager = effects.add_component<EffectManager>();
    effectManager.touchEffect = *engine.find_template("TouchEffect");
    effectManager.effectParent = &kit::FullScreen(canvas, "EffectParent");
    effectManager.effectCamera = &camera;

    // Switched off last, once the parts are linked. This hides the counter, its camera and the
    // effect parent together, while UIManager on the holder above stays active.
    layer.set_active(false);
}

} // namespace

// Builds two separate trees: the controller, which belongs to this scene, and Managers, which
// outlives it. A new manager for the whole run has to be created under Managers, or it goes away
// with the scene.
void BuildFirstLoadScene(Engine& engine) {
    Object& controller = engine.create_object("SceneFirstLoad");
    controller.add_component<SceneFirstLoad>().sceneType = SceneType::FirstLoadScene;

    Object& managers = engine.create_object("Managers");
    // Marks the root, so the children added below are kept along with it.
    managers.add_component<DontDestoryObject>();
    engine.create_object("ObjectGenerator", &managers).add_component<ObjectGenerator>();
    engine.create_object("LocalizingStringManager", &managers)
        .add_component<LocalizingStringManager>();
    engine.create_object("AdMobManager", &managers).add_component<AdMobManager>();
    engine.create_object("GameDataManager", &managers).add_component<GameDataManager>();
    engine.create_object("ContentDownloadManager", &managers)
        .add_component<ContentDownloadManager>();
    auto& player =
        engine.create_object("PlayerDataManager", &managers).add_component<PlayerDataManager>();
    // The manager takes over ownership of the links, which give the player record its way to the
    // rest of the game.
    player.SetLinks(std::make_unique<GamePlayerDataLinks>());
    BuildCurrencyLayer(engine, managers);
    BuildSound(engine, managers);
    BuildSceneControl(engine, managers);
    BuildPopupLayer(engine, managers);
    BuildLoadingOverlay(engine, managers);
    BuildMySongImport(engine, managers);
}
