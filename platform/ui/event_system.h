#pragma once
// Routes the pointer to UI elements, once a frame in the engine's pointer-event phase.
//
// The pointer is the first finger of the frame's touch list (followed by its finger id until it
// ends), or the mouse when no finger is down. A press finds the topmost element under it:
// canvases are tried from the highest sort order down, and inside a canvas the element drawn
// last first; only active graphics with `raycast_target` count, CanvasGroups that do not block
// raycasts let the pointer through, and RectMasks hide what lies outside them. Under no UI
// element, a world object's PointerCollider may catch it (pointer_collider.h). From that
// element the events bubble up as pointer.h describes. A canceled touch ends the press and any
// drag without a click.
//
// The module also moves the scroll views (their glide and spring) in the animate phase. Any
// canvas or scroll view brings it; `engine.module<EventSystem>()` finds it.

#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/result.h"
#include "pointer.h"

namespace platform {

class Camera;
class Canvas;
class ScrollRect;

class EventSystem : public EngineModule {
public:
    explicit EventSystem(Engine& engine) : m_engine(engine) {}

    // Screen pixels the pointer must move from the press before a drag begins.
    float drag_threshold() const { return m_drag_threshold; }
    void set_drag_threshold(float pixels) { m_drag_threshold = pixels; }

    // The topmost element under the screen point that catches the pointer, or null.
    Object* raycast(Vec2 screen);
    // A press is being followed, and its event so far.
    bool pointer_pressed() const { return m_source != Source::None; }
    const PointerEvent& pointer() const { return m_event; }

    // Presses and releases the element at its centre as a pointer would: the press goes to what
    // lies on top there, and pointer-down, up and click go to its handlers, bubbling up as for
    // a real press. Fails, saying why, when the element is inactive, a CanvasGroup lets the
    // pointer pass through it, it or a control it belongs to is not interactable, nothing at
    // or above it handles a press, its centre is off the screen or outside a mask above it (a
    // scroll view's row out of view), or something else lies on top there (the message names
    // that object: a popup, a block, a cover).
    Status click(Object& element);

    void pointer_events() override;
    void animate(float dt) override;
    void before_scene_change() override;

private:
    friend class ScrollRect;
    enum class Source { None, Touch, Mouse };
    enum class Release { Normal, Cancel };

    void add_scroll_rect(ScrollRect& scroll);
    void remove_scroll_rect(ScrollRect& scroll);

    void begin(Source source, int pointer_id, Vec2 position);
    void finish(Vec2 position, Release how);
    void press(PointerEvent& event, Object* hit, Vec2 position, int pointer_id);
    void move(PointerEvent& event, Vec2 position);
    void release(PointerEvent& event, Object* hit, Release how);
    void gather_canvases();
    void gather_world_cameras();
    // The object a press on `hit` goes to.
    static Object* press_target_of(Object* hit);
    Object* raycast_world(Vec2 screen);
    // Where the pointer would press the element: its centre, in screen pixels.
    Vec2 screen_point_of(Object& element);

    Engine& m_engine;
    float m_drag_threshold = 10;
    Source m_source = Source::None;
    int m_finger = 0;
    PointerEvent m_event;
    // Scratch for raycasts; they keep their capacity.
    std::vector<Canvas*> m_canvases;
    std::vector<Camera*> m_cameras;
    std::vector<Handle<ScrollRect>> m_scroll_rects;
    bool m_stepping = false;
    bool m_scroll_rects_removed = false;
};

// The same as engine.module<EventSystem>().click(element).
Status click(Engine& engine, Object& element);
// Clicks the object at PATH ("Canvas/Panel/Button", from a scene root).
Status click(Engine& engine, std::string_view path);

} // namespace platform
