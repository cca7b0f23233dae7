// The sound-delay calibration scene: a pulse that lights up the sound delay after each
// metronome click, the delay as text, a slider and four step buttons to change it, the sound
// output's latency as information, and the confirm button.

#include <array>

#include "calibration/output_latency_text.h"
#include "calibration/scene_sync_rhythm.h"
#include "calibration/sync_manager.h"
#include "localisation/localizing_text.h"
#include "platform/motion/animator.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

using platform::Animator;
using platform::CanvasGroup;
using platform::Engine;
using platform::Handle;
using platform::Object;

namespace {

// The slider's range is the only limit on the delay.
constexpr float kMinDelay = 0.0f;
constexpr float kMaxDelay = 1.0f;
constexpr float kPulseLength = 0.3f;
// Above zero, so the disc stays faintly visible between clicks. Both the Rest state and the end of
// the Pulse state use it, so the hand-over from one to the other makes no jump.
constexpr float kPulseRestAlpha = 0.15f;

// The label is only what the player reads; the step is what a click adds to the delay. Nothing
// derives one from the other, so change the two together.
struct StepButton {
    const char* name;
    const char* label;
    float step;
};
// The order here is the order on screen, left to right, because the index of an entry sets the x
// position of its button.
constexpr std::array<StepButton, 4> kSteps = {{
    {"ButtonStepDownLarge", "-0.1", -0.1f},
    {"ButtonStepDown", "-0.01", -0.01f},
    {"ButtonStepUp", "+0.01", 0.01f},
    {"ButtonStepUpLarge", "+0.1", 0.1f},
}};

// The text itself is created blank: what it shows depends on the key, which is held by the
// LocalizingText on the same object.
Object& Label(Object& canvas, const std::string& name, kit::Vec2 anchor, kit::Vec2 size,
              const std::string& key, int fontSize) {
    Object& label = kit::Element(canvas, name, anchor, {0, 0}, size);
    kit::AddText(label, "", fontSize);
    label.add_component<LocalizingText>().key = key;
    return label;
}

// A disc that flashes at each "Sync" trigger and fades back to rest.
Animator& BuildPulse(Object& canvas) {
    Object& pulse = kit::Element(canvas, "Pulse", {0.5f, 0.6f}, {0, 0}, {260, 260});
    kit::AddImage(pulse, {1.0f, 0.78f, 0.25f, 1}, "circle").set_raycast_target(false);
    // Taps pass through the disc: neither its image nor its group takes raycasts, so it cannot
    // swallow input meant for the controls.
    auto& group = pulse.add_component<CanvasGroup>();
    group.set_alpha(kPulseRestAlpha);
    group.set_blocks_raycasts(false);
    // The animator keeps setAlpha and runs it later, so it holds a handle rather than a reference:
    // once the group is gone, get() gives null and the track does nothing.
    Handle<CanvasGroup> handle(group);
    auto setAlpha = [handle](float alpha) {
        if (CanvasGroup* g = handle.get()) g->set_alpha(alpha);
    };
    // On "Sync" the alpha starts at 1, reaches 0.15 after 0.3, and then Rest holds it at 0.15
    // until the next trigger.
    auto& animator = pulse.add_component<Animator>();
    (void)animator.add_state(
        {.name = "Rest", .length = 0, .tracks = {{setAlpha, {{0, kPulseRestAlpha}}}}});
    (void)animator.add_state({.name = "Pulse",
                              .length = kPulseLength,
                              .next_state = "Rest",
                              .tracks = {{setAlpha, {{0, 1}, {kPulseLength, kPulseRestAlpha}}}}});
    (void)animator.add_transition(
        {.to = "Pulse", .conditions = {platform::Condition::trigger("Sync")}});
    return animator;
}

platform::Slider& BuildSlider(Object& canvas) {
    Object& object = kit::Element(canvas, "DelaySlider", {0.5f, 0.34f}, {0, 0}, {560, 60});
    kit::AddImage(object, {0.14f, 0.15f, 0.24f, 1});
    auto& slider = object.add_component<platform::Slider>();
    Object& fillArea = kit::FullScreen(object, "FillArea");
    Object& fill = kit::FullScreen(fillArea, "Fill");
    kit::AddImage(fill, {1.0f, 0.78f, 0.25f, 1}).set_raycast_target(false);
    Object& handleArea = kit::FullScreen(object, "HandleSlideArea");
    Object& handle = kit::Element(handleArea, "Handle", {0, 0.5f}, {0, 0}, {40, 80});
    kit::AddImage(handle, {0.95f, 0.95f, 0.98f, 1}, "button");
    slider.set_fill_rect(&platform::rect_transform(fill));
    slider.set_handle_rect(&platform::rect_transform(handle));
    // The range is set before the caller attaches its listener to on_value_changed, so setting it
    // cannot reach SetSoundDelay.
    slider.set_min_value(kMinDelay);
    slider.set_max_value(kMaxDelay);
    return slider;
}

} // namespace

void BuildSyncRhythmScene(Engine& engine) {
    engine.create_object("SceneSyncRhythm").add_component<SceneSyncRhythm>().sceneType =
        SceneType::SyncRhythm;

    Object& canvas = kit::Canvas(engine, "Canvas", 0);
    kit::AddImage(kit::FullScreen(canvas, "Background"), {1, 1, 1, 1}, "sync_background");
    Label(canvas, "TitleText", {0.5f, 0.88f}, {640, 90}, "Sync_Title", 52);
    Label(canvas, "MessageText", {0.5f, 0.8f}, {640, 110}, "Sync_Message", 30);
    Animator& pulse = BuildPulse(canvas);
    Object& delayText = kit::Element(canvas, "DelayText", {0.5f, 0.42f}, {0, 0}, {400, 100});
    platform::Text& delayLabel = kit::AddText(delayText, "", 72);
    platform::Slider& slider = BuildSlider(canvas);

    // The manager comes after the pulse, the delay text and the slider because it is handed plain
    // pointers to all three.
    auto& sync = engine.create_object("SyncManager").add_component<SyncManager>();
    sync.syncAnimator = &pulse;
    sync.currentDelayText = &delayLabel;
    sync.delayControlSlider = &slider;
    // The slider and step callbacks share this handle, so an event that arrives after the manager
    // is destroyed is ignored.
    Handle<SyncManager> manager(sync);
    slider.on_value_changed.add([manager](float value) {
        if (SyncManager* m = manager.get()) m->SetSoundDelay(value);
    });

    constexpr float kStepWidth = 150;
    constexpr float kStepGap = 16;
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
        // Centres the row on its anchor: with 150 wide buttons and gaps of 16 the centres fall at
        // -249, -83, 83 and 249. The 1.5 is half of (4 - 1), so it must change when kSteps gets
        // more or fewer entries.
        const float x = (static_cast<float>(i) - 1.5f) * (kStepWidth + kStepGap);
        auto& button = kit::Button(canvas, kSteps[i].name, {0.5f, 0.26f}, {x, 0}, {kStepWidth, 90},
                                   "", kSteps[i].label);
        // Copied into the callback, since the loop index no longer exists when the button is
        // clicked.
        const float step = kSteps[i].step;
        button.on_click.add([manager, step] {
            if (SyncManager* m = manager.get()) m->ChangeSoundDelay(step);
        });
    }
    // The device's latency, small, as information.
    Object& latency = kit::Element(canvas, "LatencyText", {0.5f, 0.195f}, {0, 0}, {640, 44});
    engine.create_object("OutputLatency").add_component<OutputLatencyText>().label =
        &kit::AddText(latency, "", 26);
    kit::Button(canvas, "ButtonConfirm", {0.5f, 0.12f}, {0, 0}, {420, 120}, "Sync_Confirm")
        .on_click.add(kit::Call(sync, &SyncManager::SyncComplete));
}
