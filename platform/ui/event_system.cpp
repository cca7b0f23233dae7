/*
 * Turns mouse and touch input into presses, drags and clicks on scene objects. pointer_events
 * follows one pointer at a time: m_source tells who owns it, and m_event carries its state from
 * begin through move to finish. Each press looks for its target with raycast, which tries canvas
 * elements first and world colliders after them. The scripted click makes its own checks, then
 * sends a local event through the same press and release. Scroll rects register here and are
 * stepped by animate.
 */
#include "event_system.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "canvas.h"
#include "controls.h"
#include "graphics.h"
#include "platform/camera.h"
#include "platform/enabled_components.h"
#include "pointer_collider.h"
#include "rect_transform.h"
#include "scroll_rect.h"

namespace platform {

namespace {

// The graphic that stands for the object in a press: its first enabled one that catches the
// pointer.
const Graphic* pointer_target_of(const Object& object) {
    for (const auto& component : object.components())
        if (auto* graphic = dynamic_cast<const Graphic*>(component.get());
            graphic && graphic->is_active_and_enabled() && graphic->raycast_target())
            return graphic;
    return nullptr;
}

// A group that lets the pointer through, or a mask the point lies outside, on the object.
bool passes_through(const Object& object, Vec2 point) {
    // Disabled components neither block nor let through. A mask on an object without a
    // RectTransform has no area to test and is ignored.
    for (const auto& component : object.components()) {
        if (!component->is_active_and_enabled()) continue;
        const Component* c = component.get();
        if (auto* group = dynamic_cast<const CanvasGroup*>(c)) {
            if (!group->blocks_raycasts()) return true;
        } else if (dynamic_cast<const RectMask*>(c)) {
            auto* rt = object.get_component<RectTransform>();
            if (rt && !rt->contains_screen_point(point)) return true;
        }
    }
    return false;
}

// The root canvas above the object (the topmost enabled one), if nothing between them lets the
// point through.
const Canvas* catching_root_canvas(const Object& object, Vec2 point) {
    const Canvas* root = nullptr;
    bool through = false;
    bool root_through = false;
    for (const Object* at = &object; at; at = at->parent()) {
        // `through` gathers up on the way to the top, and root_through keeps its value as of the
        // latest enabled canvas. A group or mask above the topmost canvas therefore has no say,
        // while one on the canvas object itself does.
        through = through || passes_through(*at, point);
        if (const auto* canvas = at->get_component<Canvas>();
            canvas && canvas->is_active_and_enabled()) {
            root = canvas;
            root_through = through;
        }
    }
    return root && !root_through ? root : nullptr;
}

bool in_viewport(const Camera& camera, Vec2 screen) {
    Vec3 v = camera.screen_to_viewport(Vec3(screen));
    return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

} // namespace

// The root canvases as a walk of the scenes would find them (the first enabled canvas on each
// path down), in drawing order: by sort order, ties in the order of the walk.
void EventSystem::gather_canvases() {
    m_canvases.clear();
    // The enabled list is not relied on for scene order, and an entry may be null or inactive, so
    // filtering and sorting are both done here.
    for (const Handle<Canvas>& entry : m_engine.module<EnabledComponents<Canvas>>().items()) {
        Canvas* canvas = entry.get();
        if (!canvas || !canvas->is_active_and_enabled()) continue;
        // Looks the canvas up the way catching_root_canvas does, so that raycast can find that
        // function's result in m_canvases.
        if (canvas->object().get_component<Canvas>() != canvas) continue;
        bool below_another = false;
        for (const Object* at = canvas->object().parent(); at && !below_another; at = at->parent())
            if (const auto* above = at->get_component<Canvas>())
                below_another = above->is_active_and_enabled();
        if (!below_another) m_canvases.push_back(canvas);
    }
    const Engine& engine = m_engine;
    std::sort(m_canvases.begin(), m_canvases.end(), [&](const Canvas* a, const Canvas* b) {
        if (a->sort_order() != b->sort_order()) return a->sort_order() < b->sort_order();
        // std::sort doesn't keep the order of equal elements, so ties need this explicit rule.
        return walked_before(engine, a->object(), b->object());
    });
    for (Canvas* canvas : m_canvases)
        canvas->refresh();
}

// The topmost element under the point: of the canvases, the one drawn last; inside a canvas,
// the element drawn last (children after their parent, later children after earlier ones).
Object* EventSystem::raycast(Vec2 screen) {
    gather_canvases();
    Object* best = nullptr;
    std::size_t best_rank = 0;
    // Scans the enabled graphics instead of walking the trees. The tests on the graphic itself
    // come first, so the climb to the root canvas is made just for those under the point.
    for (const Handle<Graphic>& entry : m_engine.module<EnabledComponents<Graphic>>().items()) {
        const Graphic* graphic = entry.get();
        if (!graphic || !graphic->raycast_target() || !graphic->is_active_and_enabled() ||
            !graphic->contains_screen_point(screen))
            continue;
        Object& object = graphic->object();
        // An object is hit through one graphic, the first that qualifies; a second graphic on it
        // doesn't widen the area that catches the pointer.
        if (pointer_target_of(object) != graphic) continue;
        const Canvas* root = catching_root_canvas(object, screen);
        if (!root) continue;
        auto at = std::find(m_canvases.begin(), m_canvases.end(), root);
        if (at == m_canvases.end()) continue;
        auto rank = static_cast<std::size_t>(at - m_canvases.begin());
        // The canvas decides before the tree does: an element on the canvas at index 2 beats one
        // at index 0 wherever they stand in the scenes. On the same canvas the later one in the
        // walk is drawn on top and wins.
        if (!best || rank > best_rank ||
            (rank == best_rank && walked_before(m_engine, *best, object))) {
            best = &object;
            best_rank = rank;
        }
    }
    // A canvas element that catches the point hides the world colliders behind it.
    if (best) return best;
    return raycast_world(screen);
}

// Highest depth first, ties in the order of a walk of the scenes.
void EventSystem::gather_world_cameras() {
    m_cameras.clear();
    for (const Handle<Camera>& entry : m_engine.module<EnabledComponents<Camera>>().items())
        if (Camera* camera = entry.get();
            camera && camera->is_active_and_enabled() && camera->space == CameraSpace::World)
            m_cameras.push_back(camera);
    const Engine& engine = m_engine;
    std::sort(m_cameras.begin(), m_cameras.end(), [&](const Camera* a, const Camera* b) {
        if (a->depth != b->depth) return a->depth > b->depth;
        return walked_before(engine, a->object(), b->object());
    });
}

Object* EventSystem::raycast_world(Vec2 screen) {
    gather_world_cameras();
    const auto& colliders = m_engine.module<EnabledComponents<PointerCollider>>().items();
    // The first camera in order with a collider under the point decides. One whose viewport
    // excludes the point, or that finds nothing, passes the turn to the next.
    for (Camera* camera : m_cameras) {
        if (!in_viewport(*camera, screen)) continue;
        Vec3 point = camera->screen_to_world(Vec3(screen));
        // Nearest the camera; of equals, the one later in the walk.
        Object* best = nullptr;
        float best_z = 0;
        for (const Handle<PointerCollider>& entry : colliders) {
            PointerCollider* collider = entry.get();
            if (!collider || !collider->is_active_and_enabled() ||
                !collider->contains_world_point(point))
                continue;
            Object& object = collider->object();
            float z = object.position().z;
            // The smaller z is taken as nearer, so -1 beats 0. The test for the same object covers
            // several colliders on one object, where there is no walk order to ask for.
            if (!best || z < best_z ||
                (z == best_z && (best == &object || walked_before(m_engine, *best, object)))) {
                best = &object;
                best_z = z;
            }
        }
        if (best) return best;
    }
    return nullptr;
}

Vec2 EventSystem::screen_point_of(Object& element) {
    // UI elements know their place on the screen. Others are projected by the first world camera,
    // and without one their x and y are used as they stand.
    if (auto* rt = element.get_component<RectTransform>()) return rt->screen_center();
    gather_world_cameras();
    // The first of the highest depth, as before the sort.
    if (!m_cameras.empty()) return m_cameras.front()->world_to_screen(element.position()).xy();
    return element.position().xy();
}

void EventSystem::pointer_events() {
    const Input& input = m_engine.input();
    // While a finger owns the pointer, other fingers and the mouse are ignored until finish resets
    // m_source.
    if (m_source == Source::Touch) {
        const Touch* touch = nullptr;
        for (const Touch& t : input.touches())
            if (t.finger_id == m_finger) {
                touch = &t;
                break;
            }
        if (!touch) {
            finish(m_event.position, Release::Cancel); // the finger was lost
        } else if (touch->phase == TouchPhase::Began) {
            // The same finger id starting anew means the old press is closed as cancelled, without
            // a click, and the new one begins in this frame.
            finish(m_event.position, Release::Cancel); // its end was never seen
            begin(Source::Touch, touch->finger_id, touch->position);
        } else {
            // The last movement is delivered before the release, so a drag handler sees the final
            // position before the drag ends.
            move(m_event, touch->position);
            if (touch->phase == TouchPhase::Ended) finish(touch->position, Release::Normal);
            if (touch->phase == TouchPhase::Canceled) finish(touch->position, Release::Cancel);
        }
        return;
    }
    if (m_source == Source::Mouse) {
        const PointerState& mouse = input.pointer();
        move(m_event, mouse.position);
        // The `held` test also ends the press when no release was reported for the button.
        if (mouse.released || !mouse.held) finish(mouse.position, Release::Normal);
        return;
    }
    // With touches present the mouse can't start a press. A new touch is taken up only when it is
    // first in the list and has just begun.
    if (!input.touches().empty()) {
        const Touch& first = input.touches().front();
        if (first.phase == TouchPhase::Began) begin(Source::Touch, first.finger_id, first.position);
        return;
    }
    const PointerState& mouse = input.pointer();
    if (mouse.pressed) {
        begin(Source::Mouse, -1, mouse.position);
        // A button that went down and up within one frame still gives a whole press and release,
        // and so can click.
        if (mouse.released || !mouse.held) finish(mouse.position, Release::Normal);
    }
}

void EventSystem::begin(Source source, int pointer_id, Vec2 position) {
    m_source = source;
    m_finger = pointer_id;
    press(m_event, raycast(position), position, pointer_id);
}

void EventSystem::finish(Vec2 position, Release how) {
    // The second raycast is needed just to learn whether the pointer is still over the pressed
    // control. When no click can follow it is skipped, and release gets a null hit.
    bool may_click = how == Release::Normal && m_event.eligible_for_click && m_event.press_target;
    release(m_event, may_click ? raycast(position) : nullptr, how);
    // Reset after release, so the handlers run while the pointer still has its owner.
    m_source = Source::None;
}

// Starts from a fresh event, so nothing of the previous press carries over. Press and drag targets
// are looked up separately from the same hit: a button inside a draggable parent gets the press
// while the parent gets the drag.
void EventSystem::press(PointerEvent& event, Object* hit, Vec2 position, int pointer_id) {
    event = PointerEvent{};
    event.pointer_id = pointer_id;
    event.position = event.press_position = position;
    event.hit = hit;
    Object* pressed = execute_in_hierarchy<PointerDownHandler>(
        hit, [&](PointerDownHandler& h) { h.on_pointer_down(event); });
    // If nobody took the pointer-down, the nearest click handler becomes the target, so that it
    // can receive the release and the click.
    if (!pressed) pressed = press_target_of(hit);
    event.press_target = pressed;
    event.eligible_for_click = pressed != nullptr;
    Object* drag = find_event_handler<DragHandler>(hit);
    event.drag_target = drag;
    // The handler gets a mutable event before any movement, so it can still change fields such as
    // use_drag_threshold that move reads later.
    execute_event<InitializePotentialDragHandler>(
        drag, [&](InitializePotentialDragHandler& h) { h.on_initialize_potential_drag(event); });
}

void EventSystem::move(PointerEvent& event, Vec2 position) {
    // The position is updated even without a drag target, so it stays the last known one for a
    // press that gets cancelled.
    event.delta = position - event.position;
    if (event.delta == Vec2{}) return;
    event.position = position;
    Object* drag = event.drag_target.get();
    if (!drag) return;
    if (!event.dragging) {
        Vec2 travelled = position - event.press_position;
        // Measured from the press point, not per frame. With a threshold of 10, three moves of 4
        // in one direction start the drag on the third, at distance 12; on_drag then sees a delta
        // of 4, not 12.
        if (event.use_drag_threshold && travelled.length() < m_drag_threshold) return;
        // `dragging` is still false during on_begin_drag. The first on_drag follows in the same
        // call.
        execute_event<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.on_begin_drag(event); });
        event.dragging = true;
    }
    // A drag taken by another object than the press ends the press: no click.
    if (Object* pressed = event.press_target.get(); pressed != drag) {
        execute_event<PointerUpHandler>(pressed,
                                        [&](PointerUpHandler& h) { h.on_pointer_up(event); });
        // Cleared so that release doesn't send the object a second pointer-up. An object that is
        // both press and drag target keeps its press.
        event.press_target.reset();
        event.eligible_for_click = false;
    }
    execute_event<DragHandler>(drag, [&](DragHandler& h) { h.on_drag(event); });
}

// The order is pointer-up, click, end of drag. A cancelled press still gets its pointer-up and end
// of drag, so handlers can put their state back, but no click.
void EventSystem::release(PointerEvent& event, Object* hit, Release how) {
    event.hit = hit;
    Object* pressed = event.press_target.get();
    execute_event<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.on_pointer_up(event); });
    // The click needs the nearest click handler at the release point to be the pressed object
    // itself; sliding off a button before letting go gives none.
    if (how == Release::Normal && pressed && event.eligible_for_click &&
        find_event_handler<PointerClickHandler>(hit) == pressed)
        execute_event<PointerClickHandler>(
            pressed, [&](PointerClickHandler& h) { h.on_pointer_click(event); });
    if (event.dragging)
        execute_event<EndDragHandler>(event.drag_target.get(),
                                      [&](EndDragHandler& h) { h.on_end_drag(event); });
    // Cleared last, since the handlers above read the event.
    event = PointerEvent{};
}

// Every check comes before the first handler call, so an error means that no handler was run. The
// specific causes are tested before the raycast, which could merely report a miss.
Status EventSystem::click(Object& element) {
    const std::string where = "click " + element.path();
    if (!element.active_in_hierarchy()) return make_error(where, "the element is inactive");
    if (const CanvasGroup* group = group_blocking_raycasts(element))
        return make_error(where, "the pointer passes through it (the CanvasGroup on " +
                                     group->object().path() + " does not block raycasts)");
    if (const CanvasGroup* group = group_blocking_interaction(element))
        return make_error(where, "it is not interactable (the CanvasGroup on " +
                                     group->object().path() + " is not interactable)");
    // Pointer-down is preferred to click, as in a real press. The target found marks how far up
    // the next loop looks for a control that is switched off; controls above it don't matter.
    Object* target = find_event_handler<PointerDownHandler>(&element);
    if (!target) target = find_event_handler<PointerClickHandler>(&element);
    if (!target) target = find_event_handler<PointerUpHandler>(&element);
    if (!target)
        return make_error(where, "nothing handles a press on it (no click, pointer-down or "
                                 "pointer-up handler on it or above it)");
    for (Object* at = &element; at; at = at->parent()) {
        for (const auto& component : at->components())
            if (auto* control = dynamic_cast<Selectable*>(component.get());
                control && control->is_active_and_enabled() && !control->interactable())
                return make_error(where, "it is not interactable (" + at->path() +
                                             " has interactable off)");
        if (at == target) break;
    }
    // As a pointer: the press lands on whatever is on top at the element's centre, which must
    // lead to the same handler as the element itself.
    const Vec2 position = screen_point_of(element);
    const ScreenSize screen = m_engine.device().screen_size();
    // Built by appending: GCC 12 at -O3 warns falsely on `"(" + std::to_string(x) + ...`.
    std::string at = "(";
    at += std::to_string(std::lround(position.x));
    at += ", ";
    at += std::to_string(std::lround(position.y));
    at += ")";
    if (position.x < 0 || position.y < 0 || position.x > static_cast<float>(screen.width) ||
        position.y > static_cast<float>(screen.height))
        return make_error(where, "it is off the screen (its centre is at " + at + ")");
    if (const auto* rt = element.get_component<RectTransform>()) {
        const Rect area = rt->screen_rect();
        if (area.width < 1 || area.height < 1)
            return make_error(where, "it has no area on the screen (it or an element above it "
                                     "is scaled to nothing, as before an opening animation)");
    }
    // Starts at the parent: the point is the element's own centre. The raycast would refuse a
    // masked point as well, but couldn't name the mask.
    for (Object* above = element.parent(); above; above = above->parent())
        if (auto* mask = above->get_component<RectMask>(); mask && mask->is_active_and_enabled())
            if (auto* rt = above->get_component<RectTransform>();
                rt && !rt->contains_screen_point(position))
                return make_error(where, "it lies outside the visible part of " + above->path() +
                                             " (its centre is at " + at + ")");
    Object* hit = raycast(position);
    if (!hit)
        return make_error(where, "nothing catches the pointer at its centre " + at +
                                     " (it has no raycast target there)");
    // Compares handlers, not objects: a label on top of its button is a valid hit, because both
    // lead to the button.
    if (press_target_of(hit) != press_target_of(&element))
        return make_error(where, "it is covered by " + hit->path() + " (at its centre " + at + ")");
    // Told before the handlers run, and only about clicks that passed the checks.
    if (FrameInputHook* hook = m_engine.frame_input_hook()) hook->driver_click(element);
    // A local event leaves m_event and a real press in progress untouched. The same hit serves
    // press and release, so something that appears during pointer-down doesn't take the click
    // away.
    PointerEvent event;
    press(event, hit, position, -1);
    release(event, hit, Release::Normal);
    return Ok{};
}

Object* EventSystem::press_target_of(Object* hit) {
    // A pointer-down handler wins even when a click handler is nearer to the hit object.
    if (Object* down = find_event_handler<PointerDownHandler>(hit)) return down;
    return find_event_handler<PointerClickHandler>(hit);
}

void EventSystem::add_scroll_rect(ScrollRect& scroll) {
    // Adding the same rect twice has no effect, so it isn't stepped twice in a frame.
    for (const auto& entry : m_scroll_rects)
        if (entry.get() == &scroll) return;
    m_scroll_rects.push_back(Handle<ScrollRect>(scroll));
}

void EventSystem::remove_scroll_rect(ScrollRect& scroll) {
    // The entry is emptied in place and erased at once only outside animate. During its loop,
    // erasing would shift later entries down and make the index skip one.
    for (auto& entry : m_scroll_rects)
        if (entry.get() == &scroll) entry.reset();
    m_scroll_rects_removed = true;
    if (!m_stepping) {
        std::erase_if(m_scroll_rects, [](const Handle<ScrollRect>& h) { return !h; });
        m_scroll_rects_removed = false;
    }
}

void EventSystem::animate(float dt) {
    m_stepping = true;
    // Goes by index and reads the size anew each time, because a step may add rects and move the
    // vector's storage; one added this way is stepped in the same pass.
    for (std::size_t i = 0; i < m_scroll_rects.size(); ++i)
        if (ScrollRect* scroll = m_scroll_rects[i].get(); scroll && scroll->is_active_and_enabled())
            scroll->step(dt);
    m_stepping = false;
    if (m_scroll_rects_removed) {
        std::erase_if(m_scroll_rects, [](const Handle<ScrollRect>& h) { return !h; });
        m_scroll_rects_removed = false;
    }
}

// m_source and m_finger stay as they are, so a finger still down is followed to its end and
// doesn't start a press in the new scene. The old targets get no pointer-up or end of drag.
void EventSystem::before_scene_change() {
    // The finger may stay down across the change; what it pressed goes with the old scene.
    m_event.press_target.reset();
    m_event.drag_target.reset();
    m_event.dragging = false;
    m_event.eligible_for_click = false;
}

Status click(Engine& engine, Object& element) {
    return engine.module<EventSystem>().click(element);
}

Status click(Engine& engine, std::string_view path) {
    // A path that leads to no object becomes an error status, because the overload below needs a
    // real element.
    Object* element = engine.find_object(path);
    if (!element) return make_error("click " + std::string(path), "no scene object at this path");
    return click(engine, *element);
}

} // namespace platform
