// The game screen's interface: the pause button, the score, the combo, the life gauges, the
// judgement label, the warning flash, the song's progress and its "Ready" cue, and the template
// of one difficulty button.

#include "scenes/game_screen.h"

#include <array>
#include <string>

#include "gameplay/game_manager.h"
#include "gameplay/scene_game.h"
#include "gameplay/screen/combo_panel.h"
#include "gameplay/screen/difficulty_button.h"
#include "gameplay/screen/disappear_object.h"
#include "gameplay/screen/game_cues.h"
#include "gameplay/screen/hit_error_bar.h"
#include "gameplay/screen/judgement_text.h"
#include "gameplay/screen/life_bar.h"
#include "gameplay/screen/score_panel.h"
#include "localisation/localizing_string_manager.h"
#include "localisation/localizing_text.h"
#include "platform/motion/animator.h"
#include "platform/motion/particle_effect.h"
#include "platform/sprite_renderer.h"
#include "platform/ui/pointer_collider.h"
#include "scenes/scene_kit.h"

using platform::Animator;
using platform::Handle;
using platform::Object;
using platform::Vec2;
using platform::Vec3;

namespace {

// The index is the difficulty and has to match kDifficultyColors and the button's arrays. The
// names also form the language keys and sprite names, as in "Difficulty_Easy" and
// "difficulty_Easy", so changing one changes those lookups.
constexpr std::array<const char*, 4> kDifficultyNames = {"Easy", "Normal", "Hard", "Crazy"};
constexpr std::array<platform::Color, 4> kDifficultyColors = {
    {{0.45f, 0.9f, 0.55f, 1}, {0.4f, 0.75f, 1, 1}, {1, 0.6f, 0.3f, 1}, {1, 0.3f, 0.45f, 1}}};

// A track that scales `object` between two sizes over `length` seconds.
platform::PropertyTrack ScaleTrack(Object& object, float from, float to, float length) {
    // A handle, because the track is stored in an animator and may be asked to write after the
    // object is gone; the write is then skipped.
    Handle<Object> handle(object);
    return {[handle](float s) {
                if (Object* o = handle.get()) o->set_local_scale({s, s, s});
            },
            {{0, from}, {length, to}}};
}

// Fades a whole group through the given keys, so an object and its children change together while
// their own colours stay as set. Key times are in seconds and should fit in the length of the
// state that uses the track.
platform::PropertyTrack AlphaTrack(platform::CanvasGroup& group,
                                   std::vector<platform::Keyframe> keys) {
    Handle<platform::CanvasGroup> handle(group);
    return {[handle](float a) {
                if (platform::CanvasGroup* g = handle.get()) g->set_alpha(a);
            },
            std::move(keys)};
}

// A short pop played each time the object is shown or restarted.
Animator& AddPop(Object& object, float from, float length) {
    // Ends at scale 1 whatever `from` is, so a finished pop leaves the object at its normal size.
    // The combo panel, for example, goes from 1.25 to 1 in 0.2 s.
    auto& animator = object.add_component<Animator>();
    (void)animator.add_state(
        {.name = "Pop", .length = length, .tracks = {ScaleTrack(object, from, 1, length)}});
    return animator;
}

// A flash of `object`'s group: from `peak` to nothing.
Animator& AddFlash(Object& object, float peak, float length) {
    // The group is added here, so the object passed in should not already have one. Its alpha
    // multiplies the image's own, which is why the callers give their images full opacity and set
    // the strength through `peak`.
    auto& group = object.add_component<platform::CanvasGroup>();
    // A faded group is still there for the pointer; without this a flash could swallow presses
    // meant for what lies under it.
    group.set_blocks_raycasts(false);
    auto& animator = object.add_component<Animator>();
    (void)animator.add_state({.name = "Flash",
                              .length = length,
                              .tracks = {AlphaTrack(group, {{0, peak}, {length, 0}})}});
    return animator;
}

// The name is the one ConnectGameScreen looks for. The position is measured from the top left
// corner, so the button's centre is 70 in and 70 down.
void BuildMenuButton(platform::Engine& engine, Object& canvas) {
    platform::Button& button =
        kit::Button(canvas, "ButtonGameMenu", {0, 1}, {70, -70}, {96, 96}, "", "II");
    // The scene is looked up at each click, not stored, so a click does nothing if there is no
    // SceneGame. The engine is captured by reference and has to outlive the button.
    button.on_click.add([&engine] {
        if (SceneGame* scene = engine.find_component<SceneGame>()) scene->OpenGameMenu();
    });
}

// The panel object carries the ScorePanel, since ConnectGameScreen reads that component from the
// object it finds by name; the text is a child the panel writes through its pointer.
void BuildScore(Object& canvas) {
    Object& panel = kit::Element(canvas, "ScorePanel", {0.5f, 1}, {0, -70}, {360, 80});
    auto& score = panel.add_component<ScorePanel>();
    Object& text = kit::Element(panel, "TextScore", {0.5f, 0.5f}, {0, 0}, {360, 80});
    score.textScore = &kit::AddText(text, "0", 56);
}

// The combo and the judgement label stand beside the lane, level with each other a little below
// the middle: the notes fall through the lane unhidden, and both sit where the eye passes on
// its way to the line. Measured from the screen's centre, so they follow the lane on any shape.
constexpr float kBesideLane = 262;
// Shared by the combo and the judgement holder, so the two stay level; as an anchor it is a
// fraction of the canvas height, counted from the bottom.
constexpr float kHudHeight = 0.4f;
constexpr Vec2 kHudSize{180, 150};

// Places the text by anchor alone, with no offset, so it keeps its relative place in the parent.
// Labels made here never take the pointer, as they are only for reading.
platform::Text& HudText(Object& parent, const std::string& name, Vec2 anchor, Vec2 size,
                        const std::string& text, int fontSize) {
    Object& object = kit::Element(parent, name, anchor, {0, 0}, size);
    platform::Text& label = kit::AddText(object, text, fontSize);
    label.set_raycast_target(false);
    return label;
}

void BuildCombo(Object& canvas) {
    Object& panel =
        kit::Element(canvas, "ComboPanel", {0.5f, kHudHeight}, {-kBesideLane, 0}, kHudSize);
    // The animator sits on the panel itself, so the count and the caption pop together.
    AddPop(panel, 1.25f, 0.2f);
    auto& combo = panel.add_component<ComboPanel>();
    combo.textComboCount = &HudText(panel, "TextComboCount", {0.5f, 0.6f}, {180, 90}, "0", 72);
    platform::Text& caption = HudText(panel, "TextCombo", {0.5f, 0.15f}, {180, 40}, "COMBO", 28);
    caption.set_color({1, 1, 1, 0.75f});
    // The key lets LocalizingText supply the caption; "COMBO" is the text set before that.
    caption.object().add_component<LocalizingText>().key = "Game_Combo";
}

// Builds a slider that only displays: no handle, no input, and a fill that the slider resizes. The
// range of 0 to 100 is set before the value, so that 50 is not limited by whatever range the
// slider starts with.
platform::Slider& BuildGauge(Object& parent, const std::string& name, platform::Color color) {
    Object& gauge = kit::FullScreen(parent, name);
    auto& slider = gauge.add_component<platform::Slider>();
    slider.set_interactable(false);
    slider.set_min_value(0);
    slider.set_max_value(100);
    Object& fill = kit::FullScreen(gauge, "Fill");
    kit::AddImage(fill, color, "life_fill").set_raycast_target(false);
    slider.set_fill_rect(fill.get_component<platform::RectTransform>());
    // Notify::No sets the starting value without telling listeners, as nothing has changed in the
    // game yet.
    slider.set_value(50, platform::Notify::No);
    return slider;
}

// Two gauges of the same shape lie on one bar, with the sub gauge created first and the main one
// after it. The bar object holds both the LifeBar and the loss animator, and scaling it shakes the
// gauges along with it.
void BuildLife(Object& canvas) {
    Object& bar = kit::Element(canvas, "LifeBar", {0.5f, 1}, {0, -140}, {560, 28});
    kit::AddImage(bar, {0.1f, 0.1f, 0.16f, 0.9f}, "life_back").set_raycast_target(false);
    // The loss flash: the bar shakes up and settles.
    auto& flash = bar.add_component<Animator>();
    (void)flash.add_state(
        {.name = "Loss", .length = 0.25f, .tracks = {ScaleTrack(bar, 1.12f, 1, 0.25f)}});
    auto& life = bar.add_component<LifeBar>();
    life.subSlider = &BuildGauge(bar, "SubSlider", {1, 0.35f, 0.35f, 1});
    life.mainSlider = &BuildGauge(bar, "MainSlider", {0.4f, 1, 0.6f, 1});
    // The same as the gauges' starting value, so the bar begins at rest with no distance to cover.
    life.goalLife = 50;
    Object& miss = kit::FullScreen(bar, "MissEffect");
    kit::AddImage(miss, {1, 1, 1, 1}, "life_glow").set_raycast_target(false);
    life.missEffect = &AddFlash(miss, 0.6f, 0.3f);
    // Switched off after its animator is set up, so the glow stays unseen until it is activated
    // for a miss.
    miss.set_active(false);
}

// Each label pops in, holds a moment and fades out: a judgement is news for an instant, and a
// stale one would read as the latest.
constexpr float kLabelPop = 0.12f;
// Counted from the start of the label, not from the end of the pop: the scale settles at 0.12 s,
// full opacity lasts until 0.45 s and the fade takes the remaining 0.25 s.
constexpr float kLabelHold = 0.45f;
// Also the length of the state, so the last alpha key, 0, falls exactly on its end.
constexpr float kLabelLength = 0.7f;

// Under the judgement line, where the eye already is; hidden unless the player turned it on.
void BuildHitErrorBar(Object& canvas) {
    // Anchored at 0.22 of the canvas height. The world view spans y = -2 to 12, so that is about
    // -2 + 0.22 * 14 = 1.08 if the canvas covers the same view.
    Object& strip = kit::Element(canvas, "HitErrorBar", {0.5f, 0.22f}, {0, 0}, {400, 24});
    kit::AddImage(strip, {0.1f, 0.1f, 0.16f, 0.7f}, "life_back").set_raycast_target(false);
    auto& bar = strip.add_component<HitErrorBar>();
    // Half of the strip's width of 400, in canvas units; change the two together or the ticks will
    // no longer match the strip.
    bar.halfWidth = 200;
    // The Perfect window, drawn as a lighter middle.
    kit::AddImage(kit::Element(strip, "Perfect", {0.5f, 0.5f}, {0, 0}, {100, 24}),
                  {0.4f, 0.4f, 0.5f, 0.7f}, "life_back")
        .set_raycast_target(false);
    // At 30 high it stands out 3 above and below the strip of 24, so the centre stays visible
    // among the ticks, which are 22 high.
    kit::AddImage(kit::Element(strip, "Centre", {0.5f, 0.5f}, {0, 0}, {3, 30}), {1, 1, 1, 0.9f})
        .set_raycast_target(false);
    // A fixed set of 16 ticks is made up front, so showing a hit needs no new object. They start
    // in the middle with an alpha of 0, which keeps them invisible until they are given a colour.
    for (int i = 0; i < 16; ++i) {
        Object& tick =
            kit::Element(strip, "Tick" + std::to_string(i), {0.5f, 0.5f}, {0, 0}, {4, 22});
        auto& image = kit::AddImage(tick, {1, 0.9f, 0.3f, 0});
        image.set_raycast_target(false);
        // Keeps a reference to the image and not to the tick's object; the object itself belongs
        // to the strip.
        bar.ticks.emplace_back(&image);
    }
    strip.set_active(false);
}

// In practice, the rate and the passes of the loop, where the score would be read.
void BuildPracticeLabel(Object& canvas) {
    // The text is put on this object and not on a child, because ConnectGameScreen takes the Text
    // component from the object with this name. It starts empty and hidden.
    Object& label = kit::Element(canvas, "PracticeLabel", {0.5f, 1}, {0, -185}, {560, 40});
    kit::AddText(label, "", 26).set_color({0.6f, 0.9f, 1, 1});
    label.set_active(false);
}

// Builds one hidden object for each judgement, all filling the same holder, so a label is shown by
// activating its object rather than by changing a text.
void BuildJudgementLabels(Object& canvas) {
    Object& holder =
        kit::Element(canvas, "JudgementText", {0.5f, kHudHeight}, {kBesideLane, 0}, kHudSize);
    auto& judgement = holder.add_component<JudgementText>();
    constexpr std::array<const char*, 4> kLabels = {"Perfect", "Great", "Good", "Miss"};
    constexpr std::array<platform::Color, 4> kColors = {
        {{1, 0.9f, 0.3f, 1}, {0.4f, 0.85f, 1, 1}, {0.6f, 1, 0.6f, 1}, {1, 0.35f, 0.35f, 1}}};
    // The index ties the name, the colour and the slot in judgementEffects together: 0 is Perfect
    // and 3 is Miss. Reordering one list alone would show the wrong label.
    for (std::size_t i = 0; i < kLabels.size(); ++i) {
        Object& label = kit::FullScreen(holder, kLabels[i]);
        platform::Text& text = kit::AddText(label, kLabels[i], 48);
        text.set_color(kColors[i]);
        text.set_raycast_target(false);
        auto& group = label.add_component<platform::CanvasGroup>();
        group.set_blocks_raycasts(false);
        // Both tracks run in one state: the scale falls from 1.3 to 1 in the first 0.12 s, while
        // the alpha holds at 1 and then drops to 0.
        auto& animator = label.add_component<Animator>();
        (void)animator.add_state(
            {.name = "Show",
             .length = kLabelLength,
             .tracks = {ScaleTrack(label, 1.3f, 1, kLabelPop),
                        AlphaTrack(group, {{0, 1}, {kLabelHold, 1}, {kLabelLength, 0}})}});
        label.set_active(false);
        judgement.judgementEffects[i] = &label;
    }
}

// "Ready" in the lane while the board is still empty, breathing so that it reads as waiting.
void BuildReadyCue(Object& canvas) {
    // The holder stays active and carries the ReadyCue, while the text is a child that can be
    // switched on and off. If the component sat on the text, hiding the cue would switch off the
    // component as well.
    Object& holder = kit::Element(canvas, "ReadyCue", {0.5f, 0.5f}, {0, 0}, {480, 120});
    auto& ready = holder.add_component<ReadyCue>();
    Object& cue = kit::FullScreen(holder, "TextReady");
    kit::AddText(cue, "", 64).set_raycast_target(false);
    cue.add_component<LocalizingText>().key = "Game_Ready";
    auto& group = cue.add_component<platform::CanvasGroup>();
    group.set_blocks_raycasts(false);
    // The alpha goes from 1 to 0.45 and back in 1.2 s. The first and last keys are equal, so the
    // loop has no visible jump.
    auto& animator = cue.add_component<Animator>();
    (void)animator.add_state({.name = "Breathe",
                              .length = 1.2f,
                              .loop = platform::Looping::Yes,
                              .tracks = {AlphaTrack(group, {{0, 1}, {0.6f, 0.45f}, {1.2f, 1}})}});
    cue.set_active(false);
    ready.cue = &cue;
}

// A thin strip along the top edge that fills as the chart goes by.
void BuildSongProgress(Object& canvas) {
    Object& bar = kit::Element(canvas, "SongProgress", {0.5f, 1}, {0, -6}, {0, 12});
    // The anchors span the full width, so the width of 0 given above means nothing added to the
    // canvas width. With a height of 12 and its centre 6 below the top, the strip touches the
    // edge.
    platform::rect_transform(bar).set_anchors({0, 1}, {1, 1});
    kit::AddImage(bar, {1, 1, 1, 0.15f}).set_raycast_target(false);
    auto& progress = bar.add_component<SongProgressBar>();
    Object& fill = kit::FullScreen(bar, "Fill");
    platform::Image& image = kit::AddImage(fill, {0.55f, 0.85f, 1, 0.95f});
    image.set_raycast_target(false);
    // The Filled type draws only a part of the image, so progress is shown through the fill
    // amount, from 0 to 1, and the object keeps its size.
    image.set_type(platform::ImageType::Filled);
    image.set_fill_method(platform::FillMethod::Horizontal);
    image.set_fill_amount(0);
    progress.fill = &image;
}

// Covers the whole canvas, so it must let the pointer through or the pause button could not be
// pressed. The image is fully opaque red and the group limits it: the flash starts at 0.35 and is
// gone after 0.5 s.
void BuildDangerFlash(Object& canvas) {
    Object& flash = kit::FullScreen(canvas, "DangerousEffect");
    kit::AddImage(flash, {1, 0, 0, 1}, "danger").set_raycast_target(false);
    AddFlash(flash, 0.35f, 0.5f);
    flash.set_active(false);
}

// Runs as a template builder on a world object, not on the canvas, hence the sprite renderer, text
// meshes and pointer collider. The face and the collider have the same size, so the area that can
// be pressed is the one that is seen.
void BuildDifficultyButton(Object& root) {
    auto& face = root.add_component<platform::SpriteRenderer>();
    face.size = {DifficultyButton::kButtonWidth - 0.2f, 1.4f};
    auto& button = root.add_component<DifficultyButton>();
    root.add_component<platform::PointerCollider>().set_size(
        {DifficultyButton::kButtonWidth - 0.2f, 1.4f});
    // Looked up while the button is built, so the effect has to be registered by then; otherwise
    // the prefab is null.
    auto found = root.engine().find_template("DifficultyStartEffect");
    button.startEffectPrefab = found ? *found : nullptr;
    // Makes a text and a shadow for all four difficulties on each button and stores them by index,
    // so that the button can pick its own.
    for (std::size_t i = 0; i < kDifficultyNames.size(); ++i) {
        std::string name = kDifficultyNames[i];
        // The label is read once, when the button is built, and these meshes have no
        // LocalizingText, so a later change of language does not reach them by itself.
        std::string label = LocalizingStringManager::Instance().GetLangValue("Difficulty_" + name);
        Object& shadow = root.engine().create_object("Shadow_" + name, &root);
        // Shifted slightly right and down; the shadow uses the same label, font size and character
        // size as the text, so only the offset shows.
        shadow.set_local_position({0.04f, -0.04f, 0});
        auto& shadowText = shadow.add_component<platform::TextMesh>();
        shadowText.set_text(label);
        shadowText.set_font_size(40);
        shadowText.set_character_size(0.012f);
        shadowText.set_color({0, 0, 0, 0.6f});
        Object& text = root.engine().create_object("Text_" + name, &root);
        auto& mesh = text.add_component<platform::TextMesh>();
        mesh.set_text(label);
        mesh.set_font_size(40);
        mesh.set_character_size(0.012f);
        mesh.set_color(kDifficultyColors[i]);
        button.difficultyText[i] = &text;
        button.difficultyShadow[i] = &shadow;
        button.difficultySprite[i] = "difficulty_" + name;
    }
}

// Particles live 0.6 s and the object is given 1 s, so a burst at the start has faded before the
// object disappears. The 16 particles fit well within the limit of 32.
void BuildStartEffect(Object& root) {
    root.add_component<platform::ParticleEffect>(
        platform::ParticleSettings{.duration = 0.3f,
                                   .burst_count = 16,
                                   .lifetime = 0.6f,
                                   .start_speed = 3,
                                   .start_size = 0.15f,
                                   .start_color = {1, 1, 1, 1},
                                   .max_particles = 32});
    root.add_component<DisappearObject>().disappearTime = 1;
}

// Each name is checked first, so building the screen again on the same engine does not register a
// template twice. The effect comes before the button, whose builder looks it up.
void RegisterTemplates(platform::Engine& engine) {
    if (!engine.find_template("DifficultyStartEffect"))
        engine.register_template("DifficultyStartEffect", BuildStartEffect);
    if (!engine.find_template("DifficultyButton"))
        engine.register_template("DifficultyButton", BuildDifficultyButton);
}

} // namespace

// Registers the templates, then adds the parts as children of the canvas. The danger flash is
// added first and the menu button last, so the flash is the earliest sibling. ConnectGameScreen
// can run only after this.
void BuildGameScreen(platform::Engine& engine, Object& canvas) {
    RegisterTemplates(engine);
    BuildDangerFlash(canvas);
    BuildLife(canvas);
    BuildScore(canvas);
    BuildSongProgress(canvas);
    BuildReadyCue(canvas);
    BuildCombo(canvas);
    BuildJudgementLabels(canvas);
    BuildHitErrorBar(canvas);
    BuildPracticeLabel(canvas);
    BuildMenuButton(engine, canvas);
}

// Joins the screen to the controller by object name, so a name changed in a builder has to be
// changed here too. Where an object is not found, its field keeps the value it had, except
// gameMenuButton, which takes the result of the search directly.
void ConnectGameScreen(Object& canvas, GameManager& game) {
    game.gameMenuButton = canvas.find("ButtonGameMenu");
    if (Object* o = canvas.find("ComboPanel")) game.comboPanel = o->get_component<ComboPanel>();
    if (Object* o = canvas.find("ScorePanel")) game.scorepanel = o->get_component<ScorePanel>();
    if (Object* o = canvas.find("LifeBar")) game.lifeBar = o->get_component<LifeBar>();
    if (Object* o = canvas.find("PracticeLabel"))
        game.practiceLabel = o->get_component<platform::Text>();
    if (Object* o = canvas.find("HitErrorBar")) game.hitErrorBar = o->get_component<HitErrorBar>();
    if (Object* o = canvas.find("JudgementText"))
        game.judgementText = o->get_component<JudgementText>();
    if (Object* o = canvas.find("DangerousEffect"))
        game.dangerusAnimation = o->get_component<Animator>();
    // The button is a template and not a child of the canvas, so it comes from the engine; the
    // field is null if it was never registered.
    auto button = canvas.engine().find_template("DifficultyButton");
    game.difficultyButtonPrefab = button ? *button : nullptr;
}
