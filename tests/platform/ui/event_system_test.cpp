/*
 * Checks which object receives a press, how touches turn into down, up, click and drag events, and
 * what click() reports when it cannot press its target. Recorder components write entries such as
 * "Front.down" to the fixture's log, and comparing the whole log also proves that nothing else was
 * notified. Picking is tested for canvases first, then for world colliders, which get only what
 * the UI leaves. The last test brackets the EventSystem with two counting modules to show that it
 * makes no allocations once its buffers have grown. Screen coordinates have y pointing up, with
 * the centre at (360, 640).
 */
#include <gtest/gtest.h>

#include "platform/camera.h"
#include "tests/platform/ui/allocation_counter.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace platform;
using tapline::testing::PointerRecorder;
using tapline::testing::UiTest;

namespace {

using Strings = std::vector<std::string>;

// The recorders added here handle presses and drags alike, which matters for tests where a drag
// decides whether a click survives. All of them share the one log, so its order is the order of
// events across objects.
class PointerRouting : public UiTest {
protected:
    Canvas& canvas = make_canvas();
    Object& add(Object& parent, const std::string& name, Vec2 at, Vec2 size) {
        Object& o = make_element(parent, name, at, size);
        o.add_component<PointerRecorder>(&log);
        return o;
    }
};

} // namespace

// Back spans x 160 to 560, Front 360 to 560 and Child 185 to 235. The tap at 510 is on both Back
// and Front and goes to the later sibling; 210 is on Back and its Child; 260 is on Back alone.
TEST_F(PointerRouting, TheTopmostElementTakesThePress) {
    Object& back = add(canvas.object(), "Back", {0, 0}, {400, 400});
    add(canvas.object(), "Front", {100, 0}, {200, 200});
    Object& child = add(back, "Child", {-150, 0}, {50, 50});
    tap({360 + 150, 640});
    EXPECT_EQ(log, (Strings{"Front.down", "Front.up", "Front.click"}));
    log.clear();
    tap({360 - 150, 640});
    EXPECT_EQ(log, (Strings{"Child.down", "Child.up", "Child.click"})) << "a child is above";
    log.clear();
    tap({360 - 100, 640});
    EXPECT_EQ(log, (Strings{"Back.down", "Back.up", "Back.click"}));
    log.clear();
    // The child stays visible and active here, so this isolates the raycast flag; the deactivation
    // below is a separate reason for the same result.
    child.get_component<Image>()->set_raycast_target(false);
    tap({360 - 150, 640});
    EXPECT_EQ(log, (Strings{"Back.down", "Back.up", "Back.click"})) << "not a raycast target";
    log.clear();
    child.set_active(false);
    tap({360 - 150, 640});
    EXPECT_EQ(log, (Strings{"Back.down", "Back.up", "Back.click"})) << "inactive";
}

TEST_F(PointerRouting, HigherCanvasSortOrderWinsOverCreationOrder) {
    Canvas& popups = make_canvas("Popups", 10);
    Canvas& later = make_canvas("Later", 0);
    // The popup is added first and the bottom element last, so creation order alone would pick the
    // wrong one.
    add(popups.object(), "Popup", {0, 0}, {100, 100});
    add(later.object(), "Under", {0, 0}, {100, 100});
    add(canvas.object(), "Bottom", {0, 0}, {100, 100});
    tap({360, 640});
    EXPECT_EQ(log, (Strings{"Popup.down", "Popup.up", "Popup.click"}));
    EXPECT_EQ(engine().module<EventSystem>().raycast({10, 10}), nullptr);
}

// The press picks from lists the elements keep of themselves, in the order they were enabled;
// what is on top must still follow the hierarchy as it stands at the press.
TEST_F(PointerRouting, TheTopmostElementFollowsTheHierarchyAsItStandsNow) {
    // Turns a miss into the text "nothing", so a failed check prints a name and a null hit is not
    // dereferenced.
    auto top = [&](Vec2 at) {
        Object* hit = engine().module<EventSystem>().raycast(at);
        return hit ? hit->name() : std::string("nothing");
    };
    Object& first = add(canvas.object(), "First", {0, 0}, {100, 100});
    add(canvas.object(), "Second", {0, 0}, {100, 100});
    EXPECT_EQ(top({360, 640}), "Second");
    first.set_as_last_sibling();
    EXPECT_EQ(top({360, 640}), "First") << "moved over its sibling";
    // Switching the image off and on changes when it was enabled but not its place among its
    // siblings, so First must come back on top rather than depend on enabling order.
    first.get_component<Image>()->set_enabled(false);
    EXPECT_EQ(top({360, 640}), "Second") << "its image off";
    first.get_component<Image>()->set_enabled(true);
    EXPECT_EQ(top({360, 640}), "First") << "its image on again";

    // Of canvases of one sort order, the persistent scene's comes last in the walk: on top,
    // though the active scene's canvas was made after it.
    Canvas& kept = make_canvas("Kept", 5);
    kept.object().keep_across_loads();
    add(kept.object(), "KeptButton", {0, 0}, {100, 100});
    Canvas& later = make_canvas("Later", 5);
    add(later.object(), "LaterButton", {0, 0}, {100, 100});
    EXPECT_EQ(top({360, 640}), "KeptButton");
    // The two canvases are taken out in different ways, one by disabling the Canvas component and
    // the other by deactivating its object. Both must remove the elements below from picking,
    // which leaves First on the fixture's canvas.
    kept.set_enabled(false);
    EXPECT_EQ(top({360, 640}), "LaterButton");
    later.object().set_active(false);
    EXPECT_EQ(top({360, 640}), "First");
}

// Depth is compared first, and a smaller z is nearer here: -1 beats 0, and -2 beats -1. Only at
// equal depth does the order among siblings decide, which is why moving A to the end flips the tie
// with B. The colliders are 2 by 2 units around the origin, so the ray through the screen centre
// meets them all.
TEST_F(PointerRouting, OfWorldCollidersTheNearestThenTheLaterInTheHierarchyWins) {
    engine().create_object("Camera").add_component<Camera>().orthographic_size = 5;
    Object& board = engine().create_object("Board");
    auto collider = [&](const char* name, float z) -> Object& {
        Object& o = engine().create_object(name, &board);
        o.set_position({0, 0, z});
        o.add_component<PointerCollider>().set_size({2, 2});
        return o;
    };
    auto top = [&] {
        Object* hit = engine().module<EventSystem>().raycast({360, 640});
        return hit ? hit->name() : std::string("nothing");
    };
    Object& a = collider("A", 0);
    collider("B", 0);
    EXPECT_EQ(top(), "B") << "a tie: the later one";
    a.set_as_last_sibling();
    EXPECT_EQ(top(), "A");
    collider("Near", -1);
    EXPECT_EQ(top(), "Near");
    a.set_position({0, 0, -2});
    EXPECT_EQ(top(), "A") << "moved nearer";
    a.get_component<PointerCollider>()->set_enabled(false);
    EXPECT_EQ(top(), "Near");
}

TEST_F(PointerRouting, CanvasGroupsAndMasksDecideWhatCatchesThePointer) {
    add(canvas.object(), "Behind", {0, 0}, {720, 1280});
    Object& panel = make_element(canvas.object(), "Panel", {0, 0}, {300, 300}, false);
    auto& group = panel.add_component<CanvasGroup>();
    add(panel, "Button", {0, 0}, {100, 100});
    // The button is not a target while its group lets raycasts through, so the press falls to the
    // full-screen element behind the panel.
    group.set_blocks_raycasts(false);
    tap({360, 640});
    EXPECT_EQ(log, (Strings{"Behind.down", "Behind.up", "Behind.click"}));
    log.clear();
    group.set_blocks_raycasts(true);
    group.set_alpha(0);
    tap({360, 640});
    EXPECT_EQ(log, (Strings{"Button.down", "Button.up", "Button.click"}))
        << "an invisible group still catches the pointer";
    log.clear();
    panel.add_component<RectMask>();
    add(panel, "Overhang", {200, 0}, {200, 100});
    // Panel spans x 210 to 510 and Overhang 460 to 660. The tap at 610 is inside Overhang but
    // outside the mask of its parent, so the part that is cut away must not catch the press.
    tap({360 + 250, 640});
    EXPECT_EQ(log, (Strings{"Behind.down", "Behind.up", "Behind.click"})) << "masked out";
}

TEST_F(UiTest, EventsBubbleToTheNearestHandler) {
    Canvas& canvas = make_canvas();
    Object& button = make_element(canvas.object(), "Button", {0, 0}, {200, 100});
    int clicks = 0;
    button.add_component<Button>().on_click.add([&] { ++clicks; });
    // The label covers the button completely and comes above it, so the press lands on the label
    // and has to climb to the parent to find a click handler.
    Object& label = make_element(button, "Label", {0, 0}, {200, 100}, false);
    label.add_component<Text>().set_text("Play");
    tap({360, 640});
    EXPECT_EQ(clicks, 1);
    button.get_component<Button>()->set_interactable(false);
    tap({360, 640});
    EXPECT_EQ(clicks, 1);
    button.get_component<Button>()->set_interactable(true);
    // The button itself is interactable again at this point, so only the group on the canvas can
    // be what stops the third tap.
    canvas.object().add_component<CanvasGroup>().set_interactable(false);
    tap({360, 640});
    EXPECT_EQ(clicks, 1) << "a non-interactable group above";
}

TEST_F(UiTest, ADragOnTheScrollViewBehindAButtonCancelsTheClick) {
    Canvas& canvas = make_canvas();
    Object& list = make_element(canvas.object(), "List", {0, 0}, {400, 400});
    auto& scroll = list.add_component<ScrollRect>();
    Object& content = make_element(list, "Content", {0, 0}, {400, 1000}, false);
    scroll.set_content(content.get_component<RectTransform>());
    scroll.set_horizontal(false);
    Object& row = make_element(content, "Row", {0, 0}, {300, 100});
    // This recorder takes presses but no drags, so a drag that starts on the row bubbles up to the
    // ScrollRect. Once that other object owns the drag, the row still gets its up event but loses
    // the click.
    row.add_component<tapline::testing::PressRecorder>(&log);
    int began = 0, ended = 0;
    scroll.drag_began.add([&](const PointerEvent&) { ++began; });
    scroll.drag_ended.add([&](const PointerEvent&) { ++ended; });

    swipe({360, 640}, {360, 640 + 5}, 1);
    EXPECT_EQ(log, (Strings{"Row.down", "Row.up", "Row.click"})) << "below the drag threshold";
    EXPECT_EQ(began, 0);
    log.clear();

    // Four moves of 25 pixels cross the threshold, yet the drag must begin and end just once.
    swipe({360, 640}, {360, 740}, 4);
    EXPECT_EQ(log, (Strings{"Row.down", "Row.up"}));
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_GT(scroll.content()->anchored_position().y, 0) << "the list moved up";
}

// When the object that was pressed also handles the drag, the drag does not cancel its click; what
// counts is where the pointer is released. Knob spans x 260 to 460, so a release at 410 clicks and
// one at 660 does not.
TEST_F(PointerRouting, OneHandlerOfBothPressAndDragKeepsItsClick) {
    add(canvas.object(), "Knob", {0, 0}, {200, 200});
    swipe({360, 640}, {360 + 50, 640}, 2);
    // The move that begins the drag is also delivered as a drag, so two moves give one begin_drag
    // and two drag entries. The click comes between up and end_drag.
    EXPECT_EQ(log, (Strings{"Knob.down", "Knob.begin_drag", "Knob.drag", "Knob.drag", "Knob.up",
                            "Knob.click", "Knob.end_drag"}));
    log.clear();
    swipe({360, 640}, {360 + 300, 640}, 2);
    EXPECT_EQ(log.back(), "Knob.end_drag");
    EXPECT_EQ(std::count(log.begin(), log.end(), "Knob.click"), 0) << "released outside";
}

TEST_F(PointerRouting, ACanceledTouchEndsWithoutAClickAndTheMouseWorksToo) {
    add(canvas.object(), "Target", {0, 0}, {200, 200});
    touch(TouchPhase::Began, {360, 640});
    t.step();
    // A press that is taken away still sends up, so a handler can leave its pressed state, but no
    // click follows even though the finger is over the target.
    touch(TouchPhase::Canceled, {360, 640});
    t.step();
    EXPECT_EQ(log, (Strings{"Target.down", "Target.up"}));
    log.clear();

    // The mouse press and release are given as two separate steps, like the touches above, and
    // must produce the same three events.
    t.next_input().pointer = {{360, 640}, true, true, false};
    t.step();
    t.next_input().pointer = {{360, 640}, false, false, true};
    t.step();
    EXPECT_EQ(log, (Strings{"Target.down", "Target.up", "Target.click"}));
    log.clear();

    // Only the first finger counts; a second one is ignored.
    touch(TouchPhase::Began, {10, 10}, 3);
    // Finger 3 is at (10, 10), outside Target, and holds the pointer without hitting anything.
    // Finger 4 lands on Target, so anything in the log would come from the ignored finger.
    touch(TouchPhase::Began, {360, 640}, 4);
    t.step();
    touch(TouchPhase::Ended, {10, 10}, 3);
    touch(TouchPhase::Ended, {360, 640}, 4);
    t.step();
    EXPECT_TRUE(log.empty());
}

// The steps break one condition at a time and restore it before the next where it would otherwise
// hide the following message. Checking full texts pins down the order in which click() looks for
// reasons, and clicks shows that a refused call pressed nothing.
TEST_F(UiTest, ClickPressesTheElementOrSaysWhyNot) {
    Canvas& canvas = make_canvas();
    Object& button = make_element(canvas.object(), "ButtonPlay", {300, 500}, {100, 100});
    int clicks = 0;
    button.add_component<Button>().on_click.add([&] { ++clicks; });
    Object& label = make_element(button, "Label", {0, 0}, {100, 100}, false);
    label.add_component<Text>();
    Object& plain = make_element(canvas.object(), "Plain", {0, 0}, {100, 100});
    Object& cover = make_element(canvas.object(), "Cover", {0, 0}, {720, 1280});

    // As a pointer: what lies on top takes the press.
    auto message = [&](Status s) { return s.ok() ? std::string("ok") : s.error().message; };
    // ButtonPlay sits at (300, 500) from the centre, which is (360 + 300, 640 + 500) = (660, 1140)
    // on screen. Cover is the later sibling and fills the screen, so it wins there.
    EXPECT_EQ(message(click(engine(), "Canvas/ButtonPlay")),
              "click Canvas/ButtonPlay: it is covered by Canvas/Cover (at its centre (660, 1140))");
    EXPECT_EQ(clicks, 0);
    cover.get_component<Image>()->set_raycast_target(false);
    ASSERT_TRUE(click(engine(), "Canvas/ButtonPlay").ok());
    ASSERT_TRUE(click(engine(), label).ok()) << "a label bubbles to its button";
    EXPECT_EQ(clicks, 2);
    // 640 + 700 = 1340 is above the top edge at 1280.
    button.get_component<RectTransform>()->set_anchored_position({300, 700});
    EXPECT_EQ(message(click(engine(), button)),
              "click Canvas/ButtonPlay: it is off the screen (its centre is at (660, 1340))");
    button.get_component<RectTransform>()->set_anchored_position({300, 500});
    // Both flags must go off: the label lies over the button and would otherwise catch the press
    // and pass it up.
    button.get_component<Image>()->set_raycast_target(false);
    label.get_component<Text>()->set_raycast_target(false);
    EXPECT_EQ(message(click(engine(), button)),
              "click Canvas/ButtonPlay: nothing catches the pointer at its centre (660, 1140) (it "
              "has no raycast target there)");
    button.get_component<Image>()->set_raycast_target(true);
    label.get_component<Text>()->set_raycast_target(true);

    EXPECT_EQ(message(click(engine(), "Canvas/Missing")),
              "click Canvas/Missing: no scene object at this path");
    EXPECT_EQ(message(click(engine(), plain)),
              "click Canvas/Plain: nothing handles a press on it (no click, pointer-down or "
              "pointer-up handler on it or above it)");
    // The click is asked for on the label, but the message must name the ancestor whose setting
    // blocks it.
    button.get_component<Button>()->set_interactable(false);
    EXPECT_EQ(message(click(engine(), label)),
              "click Canvas/ButtonPlay/Label: it is not interactable (Canvas/ButtonPlay has "
              "interactable off)");
    button.get_component<Button>()->set_interactable(true);
    auto& group = canvas.object().add_component<CanvasGroup>();
    group.set_interactable(false);
    EXPECT_EQ(message(click(engine(), button)),
              "click Canvas/ButtonPlay: it is not interactable (the CanvasGroup on Canvas is not "
              "interactable)");
    group.set_interactable(true);
    group.set_blocks_raycasts(false);
    EXPECT_EQ(message(click(engine(), button)),
              "click Canvas/ButtonPlay: the pointer passes through it (the CanvasGroup on Canvas "
              "does not block raycasts)");
    group.set_blocks_raycasts(true);
    button.set_active(false);
    EXPECT_EQ(message(click(engine(), button)), "click Canvas/ButtonPlay: the element is inactive");
    // Only the two accepted calls, one on the button and one on its label, have counted.
    EXPECT_EQ(clicks, 2);
}

TEST_F(PointerRouting, WorldCollidersCatchWhatTheUiLeaves) {
    // 10 world units of height over 1280 pixels: 128 pixels a unit, the origin at the centre.
    Object& camera_object = engine().create_object("Camera");
    camera_object.add_component<Camera>().orthographic_size = 5;
    Object& board = engine().create_object("Board");
    Object& button = engine().create_object("DifficultyButton", &board);
    button.set_position({0, -3, 0});
    // Half of 2.6 units is 1.3, or 1.3 * 128 = 166.4 pixels to either side. The tap 100 pixels
    // from the centre hits and the one at 200 pixels misses.
    button.add_component<PointerCollider>().set_size({2.6f, 1});
    button.add_component<tapline::testing::PressRecorder>(&log);
    tap({360 + 100, 640 - 3 * 128});
    EXPECT_EQ(log,
              (Strings{"DifficultyButton.down", "DifficultyButton.up", "DifficultyButton.click"}));
    log.clear();
    tap({360 + 200, 640 - 3 * 128});
    EXPECT_TRUE(log.empty()) << "beyond its 1.3 units";
    // Placed at the same screen height as the collider, y 640 - 384 = 256, so both lie under the
    // next tap.
    add(canvas.object(), "Banner", {0, -3 * 128}, {720, 100});
    tap({360, 640 - 3 * 128});
    EXPECT_EQ(log, (Strings{"Banner.down", "Banner.up", "Banner.click"})) << "the UI is on top";
    log.clear();
    const Status covered = click(engine(), button);
    ASSERT_FALSE(covered.ok());
    EXPECT_EQ(covered.error().message,
              "click Board/DifficultyButton: it is covered by Canvas/Banner (at its centre "
              "(360, 256))");
    EXPECT_TRUE(log.empty());
    // With the whole canvas inactive the banner no longer covers the collider, and click() reaches
    // it by the same rules as a tap.
    canvas.object().set_active(false);
    ASSERT_TRUE(click(engine(), button).ok());
    EXPECT_EQ(log,
              (Strings{"DifficultyButton.down", "DifficultyButton.up", "DifficultyButton.click"}));
}

namespace {

// Two modules around the EventSystem (modules run in creation order) that count the
// allocations made between them in the pointer-event and animate phases.
long g_mark = 0;
// Sums over both phases of all frames until a test sets it back to 0, while g_mark is overwritten
// at the start of each phase.
long g_ui_allocations = 0;
struct BeforeUi : EngineModule {
    explicit BeforeUi(Engine&) {}
    void pointer_events() override { g_mark = tapline::testing::allocation_count(); }
    void animate(float) override { g_mark = tapline::testing::allocation_count(); }
};
// Must run after BeforeUi in the same phase, since it subtracts the mark left there; the
// difference is what the modules between the two have allocated.
struct AfterUi : EngineModule {
    explicit AfterUi(Engine&) {}
    void pointer_events() override {
        g_ui_allocations += tapline::testing::allocation_count() - g_mark;
    }
    void animate(float) override {
        g_ui_allocations += tapline::testing::allocation_count() - g_mark;
    }
};

} // namespace

TEST_F(UiTest, TheEventSystemAllocatesNothingInSteadyFrames) {
    // These three statements must keep their order: modules run in creation order, so BeforeUi has
    // to come ahead of the canvas setup and AfterUi behind it.
    engine().module<BeforeUi>();
    Canvas& canvas = make_canvas();
    engine().module<AfterUi>();
    Object& list = make_element(canvas.object(), "List", {0, 0}, {400, 400});
    auto& scroll = list.add_component<ScrollRect>();
    Object& content = make_element(list, "Content", {0, 0}, {400, 1000}, false);
    scroll.set_content(content.get_component<RectTransform>());
    int clicks = 0;
    make_element(content, "Row", {0, 0}, {300, 100}).add_component<Button>().on_click.add([&] {
        ++clicks;
    });
    // Lets the first frames do their one-time allocations before the counter is reset.
    t.step(3);
    g_ui_allocations = 0;
    t.step(100);
    EXPECT_EQ(g_ui_allocations, 0) << "idle";
    tap({360, 640}); // grows the raycast scratch space
    g_ui_allocations = 0;
    tap({360, 640});
    // Starts on the row, which spans y 590 to 690, but the drag goes to the list, so this press
    // adds no click and the total stays at the two taps.
    swipe({360, 600}, {360, 700}, 5);
    t.step(50);
    EXPECT_EQ(g_ui_allocations, 0) << "taps, a drag and the glide after it";
    EXPECT_EQ(clicks, 2);
}
