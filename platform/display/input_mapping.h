#pragma once
// Mouse, touch and keyboard events of a window backend turned into the game's input, one frame
// at a time: the touch list, the back key and the pointer, as the headless backend gives them.
// Shared by the desktop and the browser backends; no windowing types here.
//
// - The left mouse button is finger 0. A window's touch screen gives each finger its own id,
//   from 8 up (the lowest free one).
// - Space, F and J hold a finger down while the key is held (fingers 1-3).
// - Left and Right make a short stroke to that side (finger 4 or 5); Up spreads two fingers
//   apart (fingers 6 and 7). A stroke lasts a few frames whatever the key does meanwhile;
//   pressing the key again during one plays another after it.
// - Escape and Backspace are the back key.
// A press and a release that fall into one frame are not lost: the touch begins in that frame
// and ends in the next, as a tap would on a phone. Positions are logical screen pixels (origin
// bottom left); times are the backend's event times in milliseconds, kept so that the delay
// from an event to the frame that carries it can be measured. Given the end of a frame's time
// span, a frame takes only what happened before it: an event that arrived while the frame was
// due but waiting to run belongs to the next frame, not to this one.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "platform/input.h"

namespace platform {

enum class PlayKey { Space, F, J, Left, Right, Up, Escape, Backspace };

class InputMapper {
public:
    static constexpr int kMouseFinger = 0;
    static constexpr int kFirstTouchFinger = 8;

    explicit InputMapper(ScreenSize screen = {});

    // Key touches are placed on this screen (the logical screen of the window).
    void set_screen(ScreenSize screen) { m_screen = screen; }

    void mouse_down(Vec2 at, std::uint32_t time_ms);
    void mouse_move(Vec2 at, std::uint32_t time_ms);
    void mouse_up(Vec2 at, std::uint32_t time_ms);
    void finger_down(std::int64_t finger, Vec2 at, std::uint32_t time_ms);
    void finger_move(std::int64_t finger, Vec2 at, std::uint32_t time_ms);
    void finger_up(std::int64_t finger, Vec2 at, std::uint32_t time_ms);
    // Key repeats are not presses: the backend passes the first press only.
    void key_down(PlayKey key, std::uint32_t time_ms);
    void key_up(PlayKey key, std::uint32_t time_ms);
    // The window lost the mouse and the keyboard: whatever is held is let go (touch-screen
    // fingers are cancelled). Strokes already started play to their end.
    void release_all(std::uint32_t time_ms);

    // The next frame's input, added to what `frame` holds already (a script's touches): all
    // that is pending, or only the events before `span_end` (on the event clock). What the
    // window losing its input let go is taken at once either way.
    void next_frame(FrameInput& frame);
    void next_frame(FrameInput& frame, std::uint32_t span_end);
    // The event time of each touch this mapper added in the last frame, in list order.
    std::span<const std::uint32_t> last_frame_times() const { return m_times; }
    // The presses (touches begun) of the last frame: when each happened, and whether it was
    // pending already when the frame before was taken (it came after that frame's span).
    struct Press {
        std::uint32_t time = 0;
        bool waited = false;
    };
    std::span<const Press> last_frame_presses() const { return m_presses; }
    // Whether anything is held or still to come (tests and idle checks).
    bool idle() const;

private:
    enum class EdgeKind { Down, Move, Up, Cancel };
    struct Edge {
        EdgeKind kind;
        Vec2 at;
        std::uint32_t time;
        bool forced = false; // from release_all: no later than the next frame
        bool waited = false; // left pending by a frame whose span it came after
    };
    // One finger as the game sees it, fed by events that are taken at most one phase change a
    // frame.
    struct Contact {
        int finger = 0;
        std::int64_t source = 0; // the backend's finger id for touch-screen fingers
        bool down = false;
        Vec2 at;
        Vec2 reported;
        std::uint32_t time = 0;
        std::deque<Edge> pending;
    };
    // A key's stroke: one planned touch a frame per finger.
    struct Stroke {
        PlayKey key;
        std::uint32_t time;
        int frame = 0;
        bool waited = false;
    };

    Contact& contact(int finger);
    Contact* touch_contact(std::int64_t source);
    void push(Contact& c, EdgeKind kind, Vec2 at, std::uint32_t time, bool forced = false);
    void take_contact(Contact& c, FrameInput& frame);
    void take_stroke(Stroke& s, FrameInput& frame);
    void take_frame(FrameInput& frame);
    // Whether an event at `time` belongs to the frame being taken.
    bool in_span(std::uint32_t time) const;
    Vec2 key_point(PlayKey key) const;
    void emit(FrameInput& frame, Touch touch, std::uint32_t time);

    ScreenSize m_screen;
    std::vector<Contact> m_contacts; // by finger id
    std::vector<Stroke> m_strokes;
    std::vector<Stroke> m_queued_strokes;
    bool m_back = false;
    bool m_mouse_seen = false;
    Vec2 m_mouse_at;
    std::vector<std::uint32_t> m_times;
    std::vector<Press> m_presses;
    std::optional<std::uint32_t> m_span_end; // while a frame is taken
};

class Engine;
// Traces each press of the last frame, taken with a span that ended at `span_end` (event
// milliseconds) for a step of `step` seconds: {"event": "press", "fromStepMs": ...,
// "fromNextStepMs": ...}, its time from the moment its step stands for, and from the moment
// the step that ran next after it arrived would have stood for (had it carried the press),
// so tools can see how centred the judgement is.
void trace_presses(Engine& engine, const InputMapper& input, double span_end, double step);

} // namespace platform
