// The note templates: what a note looks like on the board, how it plays its clear animation
// and which effect it leaves behind.

#include "scenes/game_templates.h"

#include <string>

#include "gameplay/board_sprite.h"
#include "gameplay/note_slide.h"
#include "gameplay/note_touch.h"
#include "gameplay/note_touch_long.h"
#include "gameplay/screen/disappear_object.h"
#include "platform/motion/animator.h"
#include "platform/motion/particle_effect.h"

using platform::Animator;
using platform::Color;
using platform::Handle;
using platform::Object;
using namespace game_templates;

namespace {

constexpr float kClearLength = 0.2f;

platform::TemplateRef Find(Object& root, const char* name) {
    auto found = root.engine().find_template(name);
    return found ? *found : nullptr;
}

BoardSprite& AddSprite(Object& object, const std::string& sprite, Color color, platform::Vec2 size,
                       platform::Vec2 pivot = {0.5f, 0.5f}) {
    auto& image = object.add_component<BoardSprite>();
    image.sprite = sprite;
    image.color = color;
    image.size = size;
    image.pivot = pivot;
    return image;
}

// An idle pose and the clear animation, which the "Clear" trigger starts: the note swells and
// fades. Its length is how long the cleared note stays before it goes back to the pool.
void AddNoteAnimation(Object& root) {
    auto& animator = root.add_component<Animator>();
    Handle<Object> self(root);
    platform::PropertyTrack swell{[self](float s) {
                                      if (Object* o = self.get()) o->set_local_scale({s, s, 1});
                                  },
                                  {{0, 1}, {kClearLength, 1.4f}}};
    (void)animator.add_state({.name = "Idle", .length = 0});
    (void)animator.add_state({.name = "Clear", .length = kClearLength, .tracks = {swell}});
    (void)animator.add_transition(
        {.to = "Clear", .conditions = {platform::Condition::trigger("Clear")}});
}

template <class NoteClass>
NoteClass& BuildNote(Object& root, const std::string& sprite, Color color) {
    auto& note = root.add_component<NoteClass>();
    AddSprite(root, sprite, color, {kNoteWidth, 0.5f});
    AddNoteAnimation(root);
    note.clearParticlePrefab = Find(root, kNoteClearEffect);
    return note;
}

void BuildClearEffect(Object& root) {
    root.add_component<platform::ParticleEffect>(
        platform::ParticleSettings{.duration = 0.2f,
                                   .burst_count = 12,
                                   .lifetime = 0.4f,
                                   .start_speed = 4,
                                   .start_size = 0.2f,
                                   .start_color = {1, 0.95f, 0.6f, 1},
                                   .max_particles = 16});
    root.add_component<DisappearObject>().disappearTime = 0.5f;
}

// Shown on the judgement point while a hold is held; the hold gives it back.
void BuildHoldEffect(Object& root) {
    root.add_component<platform::ParticleEffect>(
        platform::ParticleSettings{.duration = 0.25f,
                                   .looping = platform::Looping::Yes,
                                   .emission_rate = 24,
                                   .burst_count = 4,
                                   .lifetime = 0.3f,
                                   .start_speed = 3,
                                   .start_size = 0.15f,
                                   .start_color = {0.6f, 0.9f, 1, 1},
                                   .max_particles = 16});
}

void BuildHold(Object& root) {
    auto& hold = root.add_component<Note_TouchLong>();
    AddNoteAnimation(root);
    hold.clearParticlePrefab = Find(root, kHoldEffect);
    platform::Engine& engine = root.engine();
    // The head's bottom edge is the note's moment; the body and the held part start above it.
    Object& head = engine.create_object("ImageNote", &root);
    hold.imageNote = &AddSprite(head, "note_hold_head", {0.4f, 0.9f, 1, 1},
                                {kNoteWidth, kHoldHeadHeight}, {0.5f, 0});
    Object& body = engine.create_object("ImageTouchLongLength", &root);
    body.set_local_position({0, kHoldHeadHeight, 0});
    hold.imageTouchLongLength = &AddSprite(body, "note_hold_body", {0.4f, 0.9f, 1, 0.5f},
                                           {kNoteWidth - 0.4f, 0}, {0.5f, 0});
    // The held part is what the line has used up (the hold shrinks into the line as it is
    // held): it measures, it is not drawn.
    Object& held = engine.create_object("ImageTouching", &root);
    held.set_local_position({0, kHoldHeadHeight, 0});
    hold.imageTouching =
        &AddSprite(held, "note_hold_touching", {1, 1, 1, 0}, {kNoteWidth - 0.4f, 0}, {0.5f, 0});
}

} // namespace

void RegisterGameTemplates(platform::Engine& engine) {
    if (engine.find_template(kNoteTouch)) return;
    // Effects first: the notes look them up when they are built.
    engine.register_template(kNoteClearEffect, BuildClearEffect);
    engine.register_template(kHoldEffect, BuildHoldEffect);
    engine.register_template(kNoteTouch, [](Object& root) {
        BuildNote<Note_Touch>(root, "note_touch", {1, 0.85f, 0.3f, 1});
    });
    engine.register_template(kNoteTouchLong, BuildHold);
    engine.register_template(kNoteSlideLeft, [](Object& root) {
        BuildNote<Note_SlideLeft>(root, "note_slide_left", {1, 0.45f, 0.6f, 1});
    });
    engine.register_template(kNoteSlideRight, [](Object& root) {
        BuildNote<Note_SlideRight>(root, "note_slide_right", {0.55f, 0.5f, 1, 1});
    });
    engine.register_template(kNoteSlideBoth, [](Object& root) {
        BuildNote<Note_SlideBoth>(root, "note_slide_both", {0.5f, 1, 0.6f, 1});
    });
}
