/*
 * Drives toggles in a group and a slider through simulated touches and direct setters, then reads
 * back their values, events and graphics. Toggle events go to the fixture's log and slider events
 * to a local vector, so comparing them checks order as well as content. Elements are placed
 * relative to the centre of a 720 by 1280 screen, so one at x 0 is tapped at (360, 640). Steps
 * within a test build on the state the earlier ones left.
 */
#include <gtest/gtest.h>

#include "tests/platform/ui/ui_fixture.h"

using namespace platform;
using tapline::testing::UiTest;

namespace {

using Strings = std::vector<std::string>;

// Members initialise in declaration order, so the group must stay above the toggles: make_toggle
// hands them its address.
class ToggleGroups : public UiTest {
protected:
    Canvas& canvas = make_canvas();
    ToggleGroup& group = canvas.object().add_component<ToggleGroup>();
    Toggle& make_toggle(const std::string& name, float x) {
        Object& object = make_element(canvas.object(), name, {x, 0}, {100, 100});
        auto& toggle = object.add_component<Toggle>();
        Object& mark = make_element(object, "Mark", {0, 0}, {50, 50});
        toggle.set_graphic(mark.get_component<Image>());
        // Added before the toggle joins the group, so an event raised by joining would show up in
        // log.
        toggle.on_value_changed.add(
            [this, name](bool on) { log.push_back(name + (on ? ".on" : ".off")); });
        toggle.set_group(&group);
        return toggle;
    }
    Toggle& all = make_toggle("TabAll", -200);
    Toggle& favourite = make_toggle("TabFavorite", 0);
    Toggle& third = make_toggle("Third", 200);
};

} // namespace

TEST_F(ToggleGroups, OnlyOneIsOnAndTheGroupKeepsOne) {
    all.set_is_on(true, Notify::No);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(all.graphic()->enabled());
    EXPECT_FALSE(favourite.graphic()->enabled());

    tap({360, 640});
    EXPECT_EQ(log, (Strings{"TabAll.off", "TabFavorite.on"}));
    EXPECT_FALSE(all.is_on());
    EXPECT_FALSE(all.graphic()->enabled());
    EXPECT_TRUE(favourite.graphic()->enabled());
    log.clear();

    tap({360, 640});
    EXPECT_TRUE(favourite.is_on()) << "the last one on stays on";
    EXPECT_TRUE(log.empty());

    group.set_allow_switch_off(true);
    tap({360, 640});
    EXPECT_EQ(log, (Strings{"TabFavorite.off"}));
    EXPECT_FALSE(group.any_toggles_on());
    log.clear();

    third.set_is_on(true);
    all.set_is_on(true);
    // The toggle that loses its place reports first: Third goes off before TabAll reports on.
    EXPECT_EQ(log, (Strings{"Third.on", "Third.off", "TabAll.on"}));
    EXPECT_EQ(group.first_toggle_on(), &all);
    group.set_all_toggles_off(Notify::No);
    EXPECT_FALSE(all.is_on());
}

TEST_F(UiTest, SliderFollowsThePressAndTheDrag) {
    Canvas& canvas = make_canvas();
    Object& object = make_element(canvas.object(), "Slider", {0, 0}, {200, 20});
    auto& slider = object.add_component<Slider>();
    Object& fill_area = make_element(object, "FillArea", {0, 0}, {0, 0}, false);
    rect_transform(fill_area).set_anchors({0, 0}, {1, 1});
    Object& fill = make_element(fill_area, "Fill", {0, 0}, {0, 0});
    slider.set_fill_rect(&rect_transform(fill));
    rect_transform(fill).set_anchors({0, 0}, {0, 1});
    slider.set_max_value(100);
    slider.set_whole_numbers(true);
    std::vector<float> seen;
    slider.on_value_changed.add([&](float v) { seen.push_back(v); });

    // The track runs from x 260 to 460 on screen.
    tap({260 + 50.4f, 640});
    // 50.4 of 200 pixels is 25.2 of 100, which becomes the whole number 25; the fill's right
    // anchor moves to 0.25, giving a width of 0.25 * 200 = 50.
    EXPECT_EQ(slider.value(), 25);
    EXPECT_FLOAT_EQ(rect_transform(fill).anchor_max().x, 0.25f);
    EXPECT_FLOAT_EQ(rect_transform(fill).size().x, 50);

    // No drag threshold for a slider: the first small move already moves it.
    swipe({260 + 100, 640}, {260 + 600, 640}, 4);
    EXPECT_EQ(slider.value(), 100);
    EXPECT_EQ(seen.front(), 25);
    EXPECT_EQ(seen.back(), 100);
    // The second event is the swipe's press at 360, halfway along the track; its end at 860 lies
    // past the track and clamps to 100.
    EXPECT_EQ(seen[1], 50);

    // Clamped to 0, and Notify::No keeps the change out of seen.
    slider.set_value(-5, Notify::No);
    EXPECT_EQ(slider.value(), 0);
    EXPECT_EQ(seen.back(), 100);
    slider.set_interactable(false);
    tap({460, 640});
    EXPECT_EQ(slider.value(), 0);
}

TEST_F(UiTest, SliderHandleKeepsItsGrabOffset) {
    Canvas& canvas = make_canvas();
    Object& object = make_element(canvas.object(), "Slider", {0, 0}, {200, 20});
    auto& slider = object.add_component<Slider>();
    Object& area = make_element(object, "HandleArea", {0, 0}, {0, 0}, false);
    rect_transform(area).set_anchors({0, 0}, {1, 1});
    Object& handle = make_element(area, "Handle", {0, 0}, {40, 40});
    slider.set_handle_rect(&rect_transform(handle));
    slider.set_value(0.5f);
    EXPECT_NEAR(handle.position().x, 360, 1e-3f);
    // Grabbing the handle 10 pixels right of its centre does not make it jump.
    touch(TouchPhase::Began, {370, 640});
    t.step();
    EXPECT_FLOAT_EQ(slider.value(), 0.5f);
    touch(TouchPhase::Moved, {370 + 40, 640});
    t.step();
    touch(TouchPhase::Ended, {370 + 40, 640});
    t.step();
    // The grab offset is taken off the pointer: 410 - 10 = 400, and (400 - 260) / 200 = 0.7.
    EXPECT_NEAR(slider.value(), 0.7f, 1e-5f);
    EXPECT_NEAR(handle.position().x, 400, 1e-3f);
}
