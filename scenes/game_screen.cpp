// The game screen's interface: the pause button, the score, the combo, the life gauges, the
// judgement label and the warning flash, and the template of one difficulty button.

#include "scenes/game_screen.h"

#include <array>
#include <string>

#include "gameplay/game_manager.h"
#include "gameplay/scene_game.h"
#include "gameplay/screen/combo_panel.h"
#include "gameplay/screen/difficulty_button.h"
#include "gameplay/screen/disappear_object.h"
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

constexpr std::array<const char*, 4> kDifficultyNames = {"Easy", "Normal", "Hard", "Crazy"};
constexpr std::array<platform::Color, 4> kDifficultyColors = {
    {{0.45f, 0.9f, 0.55f, 1}, {0.4f, 0.75f, 1, 1}, {1, 0.6f, 0.3f, 1}, {1, 0.3f, 0.45f, 1}}};

// A track that scales `object` between two sizes over `length` seconds.
platform::PropertyTrack ScaleTrack(Object& object, float from, float to, float length) {
    Handle<Object> handle(object);
    return {[handle](float s) {
                if (Object* o = handle.get()) o->set_local_scale({s, s, s});
            },
            {{0, from}, {length, to}}};
}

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
    auto& animator = object.add_component<Animator>();
    (void)animator.add_state(
        {.name = "Pop", .length = length, .tracks = {ScaleTrack(object, from, 1, length)}});
    return animator;
}

// A flash of `object`'s group: from `peak` to nothing.
Animator& AddFlash(Object& object, float peak, float length) {
    auto& group = object.add_component<platform::CanvasGroup>();
    group.set_blocks_raycasts(false);
    auto& animator = object.add_component<Animator>();
    (void)animator.add_state({.name = "Flash",
                              .length = length,
                              .tracks = {AlphaTrack(group, {{0, peak}, {length, 0}})}});
    return animator;
}

void BuildMenuButton(platform::Engine& engine, Object& canvas) {
    platform::Button& button =
        kit::Button(canvas, "ButtonGameMenu", {0, 1}, {70, -70}, {96, 96}, "", "II");
    button.on_click.add([&engine] {
        if (SceneGame* scene = engine.find_component<SceneGame>()) scene->OpenGameMenu();
    });
}

void BuildScore(Object& canvas) {
    Object& panel = kit::Element(canvas, "ScorePanel", {0.5f, 1}, {0, -70}, {360, 80});
    auto& score = panel.add_component<ScorePanel>();
    Object& text = kit::Element(panel, "TextScore", {0.5f, 0.5f}, {0, 0}, {360, 80});
    score.textScore = &kit::AddText(text, "0", 56);
}

void BuildCombo(Object& canvas) {
    Object& panel = kit::Element(canvas, "ComboPanel", {0.5f, 0.72f}, {0, 0}, {360, 160});
    AddPop(panel, 1.25f, 0.2f);
    auto& combo = panel.add_component<ComboPanel>();
    Object& count = kit::Element(panel, "TextComboCount", {0.5f, 0.6f}, {0, 0}, {360, 100});
    combo.textComboCount = &kit::AddText(count, "0", 84);
    Object& label = kit::Element(panel, "TextCombo", {0.5f, 0.12f}, {0, 0}, {360, 40});
    kit::AddText(label, "COMBO", 30);
    label.add_component<LocalizingText>().key = "Game_Combo";
}

platform::Slider& BuildGauge(Object& parent, const std::string& name, platform::Color color) {
    Object& gauge = kit::FullScreen(parent, name);
    auto& slider = gauge.add_component<platform::Slider>();
    slider.set_interactable(false);
    slider.set_min_value(0);
    slider.set_max_value(100);
    Object& fill = kit::FullScreen(gauge, "Fill");
    kit::AddImage(fill, color, "life_fill").set_raycast_target(false);
    slider.set_fill_rect(fill.get_component<platform::RectTransform>());
    slider.set_value(50, platform::Notify::No);
    return slider;
}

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
    life.goalLife = 50;
    Object& miss = kit::FullScreen(bar, "MissEffect");
    kit::AddImage(miss, {1, 1, 1, 1}, "life_glow").set_raycast_target(false);
    life.missEffect = &AddFlash(miss, 0.6f, 0.3f);
    miss.set_active(false);
}

void BuildJudgementLabels(Object& canvas) {
    Object& holder = kit::Element(canvas, "JudgementText", {0.5f, 0.55f}, {0, 0}, {480, 110});
    auto& judgement = holder.add_component<JudgementText>();
    constexpr std::array<const char*, 4> kLabels = {"Perfect", "Great", "Good", "Miss"};
    constexpr std::array<platform::Color, 4> kColors = {
        {{1, 0.9f, 0.3f, 1}, {0.4f, 0.85f, 1, 1}, {0.6f, 1, 0.6f, 1}, {1, 0.35f, 0.35f, 1}}};
    for (std::size_t i = 0; i < kLabels.size(); ++i) {
        Object& label = kit::FullScreen(holder, kLabels[i]);
        kit::AddText(label, kLabels[i], 72).set_color(kColors[i]);
        AddPop(label, 1.3f, 0.15f);
        label.set_active(false);
        judgement.judgementEffects[i] = &label;
    }
}

void BuildDangerFlash(Object& canvas) {
    Object& flash = kit::FullScreen(canvas, "DangerousEffect");
    kit::AddImage(flash, {1, 0, 0, 1}, "danger").set_raycast_target(false);
    AddFlash(flash, 0.35f, 0.5f);
    flash.set_active(false);
}

void BuildDifficultyButton(Object& root) {
    auto& face = root.add_component<platform::SpriteRenderer>();
    face.size = {DifficultyButton::kButtonWidth - 0.2f, 1.4f};
    auto& button = root.add_component<DifficultyButton>();
    root.add_component<platform::PointerCollider>().set_size(
        {DifficultyButton::kButtonWidth - 0.2f, 1.4f});
    auto found = root.engine().find_template("DifficultyStartEffect");
    button.startEffectPrefab = found ? *found : nullptr;
    for (std::size_t i = 0; i < kDifficultyNames.size(); ++i) {
        std::string name = kDifficultyNames[i];
        std::string label = LocalizingStringManager::Instance().GetLangValue("Difficulty_" + name);
        Object& shadow = root.engine().create_object("Shadow_" + name, &root);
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

void RegisterTemplates(platform::Engine& engine) {
    if (!engine.find_template("DifficultyStartEffect"))
        engine.register_template("DifficultyStartEffect", BuildStartEffect);
    if (!engine.find_template("DifficultyButton"))
        engine.register_template("DifficultyButton", BuildDifficultyButton);
}

} // namespace

void BuildGameScreen(platform::Engine& engine, Object& canvas) {
    RegisterTemplates(engine);
    BuildDangerFlash(canvas);
    BuildLife(canvas);
    BuildScore(canvas);
    BuildCombo(canvas);
    BuildJudgementLabels(canvas);
    BuildMenuButton(engine, canvas);
}

void ConnectGameScreen(Object& canvas, GameManager& game) {
    game.gameMenuButton = canvas.find("ButtonGameMenu");
    if (Object* o = canvas.find("ComboPanel")) game.comboPanel = o->get_component<ComboPanel>();
    if (Object* o = canvas.find("ScorePanel")) game.scorepanel = o->get_component<ScorePanel>();
    if (Object* o = canvas.find("LifeBar")) game.lifeBar = o->get_component<LifeBar>();
    if (Object* o = canvas.find("JudgementText"))
        game.judgementText = o->get_component<JudgementText>();
    if (Object* o = canvas.find("DangerousEffect"))
        game.dangerusAnimation = o->get_component<Animator>();
    auto button = canvas.engine().find_template("DifficultyButton");
    game.difficultyButtonPrefab = button ? *button : nullptr;
}
