#include "platform/display/input_mapping.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace platform {

namespace {

constexpr int kSpaceFinger = 1;
constexpr int kStrokeLeftFinger = 4;
constexpr int kStrokeRightFinger = 5;
constexpr int kSpreadLeftFinger = 6;
constexpr int kSpreadRightFinger = 7;
// Frames of a stroke: down, two moves, up.
constexpr int kStrokeFrames = 4;
constexpr std::size_t kMaxQueuedStrokes = 4;
// Where key fingers touch, as fractions of the screen: the middle of the board, above its
// line; F and J a little to the left and right of Space.
constexpr Vec2 kKeyPoint{0.5f, 0.3f};
constexpr float kKeySideOffset = 0.12f;
constexpr float kStrokeStep = 0.04f;
constexpr float kSpreadGap = 0.08f;

bool is_stroke_key(PlayKey key) {
    return key == PlayKey::Left || key == PlayKey::Right || key == PlayKey::Up;
}

int hold_finger(PlayKey key) {
    return kSpaceFinger + static_cast<int>(key) - static_cast<int>(PlayKey::Space);
}

} // namespace

InputMapper::InputMapper(ScreenSize screen) : m_screen(screen) {}

InputMapper::Contact& InputMapper::contact(int finger) {
    for (Contact& c : m_contacts)
        if (c.finger == finger) return c;
    Contact& made = m_contacts.emplace_back();
    made.finger = finger;
    return made;
}

InputMapper::Contact* InputMapper::touch_contact(std::int64_t source) {
    for (Contact& c : m_contacts)
        if (c.finger >= kFirstTouchFinger && c.source == source) return &c;
    return nullptr;
}

void InputMapper::push(Contact& c, EdgeKind kind, Vec2 at, std::uint32_t time, bool forced) {
    // Whether the finger is down once everything pending has been taken.
    bool will_be_down = c.down;
    for (const Edge& e : c.pending)
        if (e.kind != EdgeKind::Move) will_be_down = e.kind == EdgeKind::Down;
    switch (kind) {
    case EdgeKind::Down:
        if (will_be_down) return;
        break;
    case EdgeKind::Up:
    case EdgeKind::Cancel:
        if (!will_be_down) return;
        break;
    case EdgeKind::Move:
        if (!will_be_down) return;
        // Moves between two frames add up to one; the queue stays small.
        if (!c.pending.empty() && c.pending.back().kind == EdgeKind::Move) {
            c.pending.back() = {kind, at, time, forced};
            return;
        }
        break;
    }
    c.pending.push_back({kind, at, time, forced});
}

void InputMapper::mouse_down(Vec2 at, std::uint32_t time_ms) {
    m_mouse_seen = true;
    m_mouse_at = at;
    push(contact(kMouseFinger), EdgeKind::Down, at, time_ms);
}

void InputMapper::mouse_move(Vec2 at, std::uint32_t time_ms) {
    m_mouse_seen = true;
    m_mouse_at = at;
    push(contact(kMouseFinger), EdgeKind::Move, at, time_ms);
}

void InputMapper::mouse_up(Vec2 at, std::uint32_t time_ms) {
    m_mouse_at = at;
    push(contact(kMouseFinger), EdgeKind::Up, at, time_ms);
}

void InputMapper::finger_down(std::int64_t finger, Vec2 at, std::uint32_t time_ms) {
    Contact* c = touch_contact(finger);
    if (!c) {
        int id = kFirstTouchFinger;
        while (std::any_of(m_contacts.begin(), m_contacts.end(),
                           [id](const Contact& other) { return other.finger == id; }))
            ++id;
        c = &contact(id);
        c->source = finger;
    }
    push(*c, EdgeKind::Down, at, time_ms);
}

void InputMapper::finger_move(std::int64_t finger, Vec2 at, std::uint32_t time_ms) {
    if (Contact* c = touch_contact(finger)) push(*c, EdgeKind::Move, at, time_ms);
}

void InputMapper::finger_up(std::int64_t finger, Vec2 at, std::uint32_t time_ms) {
    if (Contact* c = touch_contact(finger)) push(*c, EdgeKind::Up, at, time_ms);
}

void InputMapper::key_down(PlayKey key, std::uint32_t time_ms) {
    if (key == PlayKey::Escape || key == PlayKey::Backspace) {
        m_back = true;
        return;
    }
    if (!is_stroke_key(key)) {
        push(contact(hold_finger(key)), EdgeKind::Down, key_point(key), time_ms);
        return;
    }
    bool running = std::any_of(m_strokes.begin(), m_strokes.end(),
                               [key](const Stroke& s) { return s.key == key; });
    if (!running) {
        m_strokes.push_back({key, time_ms});
    } else if (std::count_if(m_queued_strokes.begin(), m_queued_strokes.end(),
                             [key](const Stroke& s) { return s.key == key; }) <
               static_cast<long>(kMaxQueuedStrokes)) {
        m_queued_strokes.push_back({key, time_ms});
    }
}

void InputMapper::key_up(PlayKey key, std::uint32_t time_ms) {
    if (key == PlayKey::Escape || key == PlayKey::Backspace || is_stroke_key(key)) return;
    Contact& c = contact(hold_finger(key));
    push(c, EdgeKind::Up, c.pending.empty() ? c.at : c.pending.back().at, time_ms);
}

void InputMapper::release_all(std::uint32_t time_ms) {
    for (Contact& c : m_contacts) {
        Vec2 at = c.pending.empty() ? c.at : c.pending.back().at;
        push(c, c.finger >= kFirstTouchFinger ? EdgeKind::Cancel : EdgeKind::Up, at, time_ms, true);
    }
}

Vec2 InputMapper::key_point(PlayKey key) const {
    float w = static_cast<float>(m_screen.width), h = static_cast<float>(m_screen.height);
    float x = kKeyPoint.x;
    if (key == PlayKey::F) x -= kKeySideOffset;
    if (key == PlayKey::J) x += kKeySideOffset;
    return {x * w, kKeyPoint.y * h};
}

void InputMapper::emit(FrameInput& frame, Touch touch, std::uint32_t time) {
    // In finger order, after whatever the frame held already.
    auto first_own = frame.touches.end() - static_cast<long>(m_times.size());
    auto at = std::find_if(first_own, frame.touches.end(),
                           [&](const Touch& t) { return t.finger_id > touch.finger_id; });
    auto index = static_cast<std::size_t>(at - first_own);
    frame.touches.insert(at, touch);
    m_times.insert(m_times.begin() + static_cast<long>(index), time);
}

void InputMapper::take_contact(Contact& c, FrameInput& frame) {
    enum class Change { None, Began, Ended, Canceled } change = Change::None;
    while (!c.pending.empty()) {
        const Edge e = c.pending.front();
        if (!e.forced && !in_span(e.time)) {
            c.pending.front().waited = true;
            break;
        }
        if (e.kind == EdgeKind::Move) {
            c.at = e.at;
            c.time = e.time;
            c.pending.pop_front();
            continue;
        }
        // One phase change a frame, and it ends the frame's events: what follows a press
        // (a move, a release) comes in the next frame, so no movement or tap is lost.
        c.pending.pop_front();
        c.at = e.at;
        c.time = e.time;
        c.down = e.kind == EdgeKind::Down;
        if (c.down) m_presses.push_back({e.time, e.waited});
        change = e.kind == EdgeKind::Down ? Change::Began
                 : e.kind == EdgeKind::Up ? Change::Ended
                                          : Change::Canceled;
        break;
    }
    switch (change) {
    case Change::Began:
        c.reported = c.at;
        emit(frame, {c.finger, TouchPhase::Began, c.at, {}}, c.time);
        break;
    case Change::Ended:
    case Change::Canceled:
        emit(frame,
             {c.finger, change == Change::Ended ? TouchPhase::Ended : TouchPhase::Canceled, c.at,
              c.at - c.reported},
             c.time);
        break;
    case Change::None:
        if (!c.down) return;
        emit(frame,
             {c.finger, c.at == c.reported ? TouchPhase::Stationary : TouchPhase::Moved, c.at,
              c.at - c.reported},
             c.time);
        c.reported = c.at;
        break;
    }
}

void InputMapper::take_stroke(Stroke& s, FrameInput& frame) {
    float w = static_cast<float>(m_screen.width);
    Vec2 start = key_point(s.key);
    float step = kStrokeStep * w;
    TouchPhase phase = s.frame == 0                   ? TouchPhase::Began
                       : s.frame == kStrokeFrames - 1 ? TouchPhase::Ended
                                                      : TouchPhase::Moved;
    // Two moves, then the finger lifts where it stopped.
    int moved = std::min(s.frame, kStrokeFrames - 2);
    Vec2 delta = phase == TouchPhase::Moved ? Vec2{step, 0} : Vec2{};
    auto finger_touch = [&](int finger, float direction, Vec2 from) {
        Vec2 at = from + Vec2{direction * step * static_cast<float>(moved), 0};
        emit(frame, {finger, phase, at, delta * direction}, s.time);
    };
    if (s.key == PlayKey::Up) {
        float gap = kSpreadGap * w;
        finger_touch(kSpreadLeftFinger, -1, start - Vec2{gap, 0});
        finger_touch(kSpreadRightFinger, 1, start + Vec2{gap, 0});
    } else if (s.key == PlayKey::Left) {
        finger_touch(kStrokeLeftFinger, -1, start);
    } else {
        finger_touch(kStrokeRightFinger, 1, start);
    }
    ++s.frame;
}

bool InputMapper::in_span(std::uint32_t time) const {
    // By the difference, so that the millisecond counter may wrap.
    return !m_span_end || static_cast<std::int32_t>(time - *m_span_end) < 0;
}

void InputMapper::next_frame(FrameInput& frame) {
    m_span_end.reset();
    take_frame(frame);
}

void InputMapper::next_frame(FrameInput& frame, std::uint32_t span_end) {
    m_span_end = span_end;
    take_frame(frame);
    m_span_end.reset();
}

void InputMapper::take_frame(FrameInput& frame) {
    m_times.clear();
    m_presses.clear();
    std::size_t before = frame.touches.size();
    for (Contact& c : m_contacts)
        take_contact(c, frame);
    // A stroke begins in the frame its key was pressed in, and then plays on frame by frame.
    for (Stroke& s : m_strokes) {
        if (s.frame == 0 && !in_span(s.time)) {
            s.waited = true;
            continue;
        }
        if (s.frame == 0) m_presses.push_back({s.time, s.waited});
        take_stroke(s, frame);
    }

    // Finished strokes make way for the next press of their key, from the next frame on.
    std::vector<PlayKey> finished;
    std::erase_if(m_strokes, [&](const Stroke& s) {
        if (s.frame < kStrokeFrames) return false;
        finished.push_back(s.key);
        return true;
    });
    for (PlayKey key : finished) {
        auto queued = std::find_if(m_queued_strokes.begin(), m_queued_strokes.end(),
                                   [key](const Stroke& s) { return s.key == key; });
        if (queued == m_queued_strokes.end()) continue;
        m_strokes.push_back(*queued);
        m_queued_strokes.erase(queued);
    }
    // A touch-screen finger's id is free again once its end has been given.
    std::erase_if(m_contacts, [](const Contact& c) {
        return c.finger >= kFirstTouchFinger && !c.down && c.pending.empty();
    });

    if (m_back) frame.back_key_down = true;
    m_back = false;

    // The pointer is the mouse, or the first finger where the mouse plays no part.
    std::span<const Touch> own(frame.touches.data() + before, frame.touches.size() - before);
    const Touch* primary = nullptr;
    for (const Touch& t : own)
        if (t.finger_id == kMouseFinger) primary = &t;
    if (!primary && !own.empty()) primary = &own.front();
    if (primary) {
        frame.pointer.position = primary->position;
        frame.pointer.pressed = primary->phase == TouchPhase::Began;
        frame.pointer.released =
            primary->phase == TouchPhase::Ended || primary->phase == TouchPhase::Canceled;
        frame.pointer.held = !frame.pointer.released;
    } else if (m_mouse_seen) {
        frame.pointer.position = m_mouse_at;
    }
}

bool InputMapper::idle() const {
    return m_strokes.empty() && m_queued_strokes.empty() && !m_back &&
           std::none_of(m_contacts.begin(), m_contacts.end(),
                        [](const Contact& c) { return c.down || !c.pending.empty(); });
}

void trace_presses(Engine& engine, const InputMapper& input, double span_end, double step) {
    const double step_ms = step * 1000;
    for (const InputMapper::Press& press : input.last_frame_presses()) {
        // From the span's end, by the difference, so that the millisecond counter may wrap.
        const double whole = std::floor(span_end);
        const double from_end =
            static_cast<std::int32_t>(press.time - static_cast<std::uint32_t>(whole)) -
            (span_end - whole);
        // A press that waited would have gone into the step before, which stood for the
        // moment it was due (a step stood for its due time then).
        const double before = press.waited ? from_end + step_ms : from_end;
        engine.trace("press", {{"fromStepMs", std::round((from_end + step_ms / 2) * 10) / 10},
                               {"fromNextStepMs", std::round(before * 10) / 10}});
    }
}

} // namespace platform
