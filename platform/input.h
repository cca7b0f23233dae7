#pragma once
// The frame's input, set by the backend at the start of each frame and read by game code.

#include <span>
#include <string_view>
#include <vector>

#include "math.h"
#include "result.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

Result<TouchPhase> parse_touch_phase(std::string_view text);
std::string_view to_string(TouchPhase phase);

// Screen pixels, origin at the bottom left, x to the right, y up.
struct Touch {
    int finger_id = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;
    Vec2 delta_position;
};

// The mouse, or the first finger where there is no mouse.
struct PointerState {
    Vec2 position;
    bool pressed = false;  // went down this frame
    bool held = false;     // is down
    bool released = false; // went up this frame
};

struct FrameInput {
    std::vector<Touch> touches;
    bool back_key_down = false;
    PointerState pointer;
};

class Input {
public:
    std::span<const Touch> touches() const { return m_frame.touches; }
    int touch_count() const { return static_cast<int>(m_frame.touches.size()); }
    const Touch& touch(int index) const { return m_frame.touches[static_cast<std::size_t>(index)]; }
    bool back_key_down() const { return m_frame.back_key_down; }
    const PointerState& pointer() const { return m_frame.pointer; }

    // Backends only. Swapping keeps both vectors' storage, so steady frames do not allocate.
    void set_frame(FrameInput& frame) {
        std::swap(m_frame, frame);
        frame.touches.clear();
        frame.back_key_down = false;
        frame.pointer = {};
    }

private:
    FrameInput m_frame;
};

} // namespace platform
