/*
 * Drives a scroll view with simulated fingers and checks where its content goes, frame by frame.
 * The fixture builds the view once per test. Each test then sets a position or velocity, or
 * swipes, steps the engine, and reads back the content's offset, its normalised position and its
 * speed. Offsets run from 0 at the top of the list to 1400 at the bottom, which is the content's
 * 2000 units less the view's 600.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/ui/ui_fixture.h"

using namespace platform;
using tapline::testing::UiTest;

namespace {

// A vertical list: a 400 x 600 view at the screen's centre over 2000 units of content whose
// top starts at the view's top.
class ScrollView : public UiTest {
protected:
    // These members initialise in the order they are declared, and each needs the one before it:
    // view hangs under canvas, make_scroll() adds to view, and content is read from scroll.
    // Reordering them would use an unset reference.
    Canvas& canvas = make_canvas();
    Object& view = make_element(canvas.object(), "View", {0, 0}, {400, 600});
    ScrollRect& scroll = make_scroll();
    RectTransform& content = *scroll.content();

    ScrollRect& make_scroll() {
        auto& s = view.add_component<ScrollRect>();
        Object& c = engine().create_object("Content", &view);
        auto& rt = rect_transform(c);
        rt.set_anchors({0, 1}, {1, 1});
        rt.set_pivot({0.5f, 1});
        rt.set_size_delta({0, 2000});
        s.set_content(&rt);
        s.set_horizontal(false);
        return s;
    }
    float y() const { return content.anchored_position().y; }
};

} // namespace

TEST_F(ScrollView, NormalisedPositionRunsFromBottomToTop) {
    EXPECT_FLOAT_EQ(scroll.vertical_normalized_position(), 1);
    scroll.set_vertical_normalized_position(0);
    EXPECT_NEAR(y(), 1400, 1e-3f);
    EXPECT_NEAR(scroll.vertical_normalized_position(), 0, 1e-5f);
    // A quarter of the way up from the bottom leaves three quarters of the range above the view:
    // 0.75 * 1400 = 1050.
    scroll.set_normalized_position({0, 0.25f});
    EXPECT_NEAR(y(), 1050, 1e-3f);
    std::vector<float> seen;
    scroll.on_value_changed.add([&](Vec2 p) { seen.push_back(p.y); });
    t.step();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0], 0.25f, 1e-5f);
    t.step();
    EXPECT_EQ(seen.size(), 1u) << "told only of changes";
}

TEST_F(ScrollView, AFlingGlidesAndSlowsDown) {
    // Half way is an offset of 700, which leaves room for the swipe's 300 pixels before the bottom
    // end.
    scroll.set_vertical_normalized_position(0.5f);
    swipe({360, 500}, {360, 800}, 5);
    EXPECT_FALSE(scroll.dragging());
    float speed = scroll.velocity().y;
    EXPECT_GT(speed, 1000) << "60 pixels a frame at 50 frames a second";
    float before = y();
    t.step();
    EXPECT_GT(y(), before);
    EXPECT_LT(scroll.velocity().y, speed);
    // One frame lasts 0.02 s, and the speed keeps 0.135 of itself per second, so a frame leaves
    // about 0.96 of it.
    EXPECT_NEAR(scroll.velocity().y, speed * std::pow(0.135f, 0.02f), 1e-2f);
    t.step(200);
    EXPECT_EQ(scroll.velocity().y, 0);
    float rest = y();
    t.step();
    EXPECT_EQ(y(), rest);
}

TEST_F(ScrollView, PullingPastAnEndStretchesAndSpringsBack) {
    // Pull the top of the list down by 200 pixels.
    touch(TouchPhase::Began, {360, 500});
    t.step();
    for (int i = 1; i <= 10; ++i) {
        touch(TouchPhase::Moved, {360, 500 - 20.0f * i});
        t.step();
    }
    EXPECT_LT(y(), 0);
    EXPECT_GT(y(), -190) << "the content follows the finger less past the end";
    EXPECT_GT(scroll.vertical_normalized_position(), 1);
    touch(TouchPhase::Ended, {360, 300});
    t.step();
    t.step(50);
    EXPECT_NEAR(y(), 0, 0.01f);
    EXPECT_NEAR(scroll.vertical_normalized_position(), 1, 1e-4f);
    EXPECT_EQ(scroll.velocity().y, 0);
}

TEST_F(ScrollView, ClampedContentStopsAtTheEnd) {
    scroll.set_movement_type(MovementType::Clamped);
    swipe({360, 500}, {360, 300}, 5);
    EXPECT_EQ(y(), 0);
    scroll.set_velocity({0, -3000});
    t.step(10);
    EXPECT_EQ(y(), 0);
    scroll.set_velocity({0, 3000});
    // At the decay checked in the fling test, 3000 units a second carry the content a little over
    // 1400 units in these two seconds, so the end has to stop it.
    t.step(100);
    EXPECT_NEAR(y(), 1400, 1e-3f) << "stops at the bottom end";
}

TEST_F(ScrollView, SubclassesAndObserversSeeTheDrags) {
    struct Snapping : ScrollRect {
        std::vector<std::string>* log;
        explicit Snapping(std::vector<std::string>* l) : log(l) {}
        void on_begin_drag(const PointerEvent& e) override {
            // The base handler runs first, so that dragging() already tells the new state when it
            // is logged.
            ScrollRect::on_begin_drag(e);
            log->push_back(dragging() ? "begin while dragging" : "begin");
        }
        void on_end_drag(const PointerEvent& e) override {
            ScrollRect::on_end_drag(e);
            // The comparison gives a bool, which to_string prints as 1 for an upward speed.
            log->push_back("end, speed " + std::to_string(velocity().y > 0));
        }
    };
    Object& other = make_element(canvas.object(), "Other", {0, 0}, {100, 100});
    auto& snapping = other.add_component<Snapping>(&log);
    Object& inner = make_element(other, "Inner", {0, 0}, {100, 500}, false);
    snapping.set_content(inner.get_component<RectTransform>());
    snapping.dragged.add([&](const PointerEvent&) { log.push_back("drag"); });
    swipe({360, 640}, {360, 700}, 2);
    EXPECT_EQ(log,
              (std::vector<std::string>{"begin while dragging", "drag", "drag", "end, speed 1"}));
}
