#pragma once
// A headless engine with helpers to build small UI trees and to drive a finger over them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/support/test_engine.h"

namespace tapline::testing {

// Records the press events it receives as "name.event".
struct PressRecorder : platform::Component,
                       platform::PointerDownHandler,
                       platform::PointerUpHandler,
                       platform::PointerClickHandler {
    std::vector<std::string>* log;
    explicit PressRecorder(std::vector<std::string>* l) : log(l) {}
    void add(const char* what) { log->push_back(object().name() + "." + what); }
    void on_pointer_down(const platform::PointerEvent&) override { add("down"); }
    void on_pointer_up(const platform::PointerEvent&) override { add("up"); }
    void on_pointer_click(const platform::PointerEvent&) override { add("click"); }
};

// Records the drag events too.
struct PointerRecorder : PressRecorder,
                         platform::BeginDragHandler,
                         platform::DragHandler,
                         platform::EndDragHandler {
    using PressRecorder::PressRecorder;
    void on_begin_drag(const platform::PointerEvent&) override { add("begin_drag"); }
    void on_drag(const platform::PointerEvent&) override { add("drag"); }
    void on_end_drag(const platform::PointerEvent&) override { add("end_drag"); }
};

class UiTest : public ::testing::Test {
protected:
    explicit UiTest(platform::ScreenSize screen = {720, 1280}) : t(screen) {}

    platform::Engine& engine() { return t.engine(); }

    // A root canvas with a scaler for a 720 x 1280 layout.
    platform::Canvas& make_canvas(const std::string& name = "Canvas", int sort_order = 0,
                                  float match = 0) {
        engine().begin_build();
        platform::Object& object = engine().create_object(name);
        platform::rect_transform(object);
        auto& canvas = object.add_component<platform::Canvas>();
        canvas.set_sort_order(sort_order);
        auto& scaler = object.add_component<platform::CanvasScaler>();
        scaler.set_reference_resolution({720, 1280});
        scaler.set_match_width_or_height(match);
        engine().end_build();
        return canvas;
    }

    // An element with fixed size at `anchored` from its parent's centre, with an image.
    platform::Object& make_element(platform::Object& parent, const std::string& name,
                                   platform::Vec2 anchored, platform::Vec2 size,
                                   bool with_image = true) {
        platform::Object& object = engine().create_object(name, &parent);
        auto& rt = platform::rect_transform(object);
        rt.set_size_delta(size);
        rt.set_anchored_position(anchored);
        if (with_image) object.add_component<platform::Image>();
        return object;
    }

    void touch(platform::TouchPhase phase, platform::Vec2 position, int finger = 0) {
        t.next_input().touches.push_back({finger, phase, position, {}});
    }
    // A finger goes down in one frame and up in the next.
    void tap(platform::Vec2 position) {
        touch(platform::TouchPhase::Began, position);
        t.step();
        touch(platform::TouchPhase::Ended, position);
        t.step();
    }
    // A finger goes down at `from`, moves in `moves` equal frames to `to`, and lifts there.
    void swipe(platform::Vec2 from, platform::Vec2 to, int moves) {
        touch(platform::TouchPhase::Began, from);
        t.step();
        for (int i = 1; i <= moves; ++i) {
            float f = static_cast<float>(i) / static_cast<float>(moves);
            touch(platform::TouchPhase::Moved, from + (to - from) * f);
            t.step();
        }
        touch(platform::TouchPhase::Ended, to);
        t.step();
    }

    TestEngine t;
    std::vector<std::string> log;
};

} // namespace tapline::testing
