/*
 * Checks how anchors, pivot, anchored position, size delta and offsets combine into a local rect,
 * a position and a screen rect. Most of the tests place children under a bare 400 by 200 parent
 * centred on the world origin, so expected numbers can be worked out by hand: its corners are at x
 * -200 and 200, y -100 and 100. A table covers the fixed and stretched forms, and later tests
 * change the parent, the position or the size and check what is kept. The last test uses a canvas,
 * where positions are screen pixels.
 */
#include <gtest/gtest.h>

#include "tests/platform/ui/ui_fixture.h"

using namespace platform;
using tapline::testing::UiTest;

namespace {

// Copies the value once, so an argument with a cost or side effect is evaluated a single time, and
// the do-while makes the macro one statement. The tolerance of 1e-3 absorbs float rounding.
#define EXPECT_VEC2(actual, ex, ey)                                                                \
    do {                                                                                           \
        Vec2 v_ = (actual);                                                                        \
        EXPECT_NEAR(v_.x, (ex), 1e-3f) << #actual;                                                 \
        EXPECT_NEAR(v_.y, (ey), 1e-3f) << #actual;                                                 \
    } while (0)

class RectLayout : public UiTest {
protected:
    // A plain 400 x 200 parent, pivot at its centre, at the world origin.
    Object& parent = make_parent();
    Object& make_parent() {
        Object& p = engine().create_object("Parent");
        rect_transform(p).set_size_delta({400, 200});
        return p;
    }
};

// The rect is measured from the pivot, and the offsets run from the anchors to the matching
// corners. For "top left corner" the anchor is at (-200, 100), so local is (-200 + 5, 100 - 7) =
// (-195, 93). The minimum offset is anchored minus pivot times size, (5, -7 - 100) = (5, -107),
// and adding the size gives (205, -7). On a stretched axis size_delta is added to the anchored
// span: 400 - 20 = 380.
struct LayoutCase {
    const char* name;
    Vec2 anchor_min, anchor_max, pivot, anchored, size_delta;
    Rect rect;  // expected local rect
    Vec2 local; // expected local position of the pivot
    Vec2 offset_min, offset_max;
};

// clang-format off
const LayoutCase kLayoutCases[] = {
    // name                          anchor_min    anchor_max    pivot         anchored   size_delta
    //                               rect                 local       offset_min  offset_max
    {"centred",                      {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20},  {100, 50},
                                     {-50, -25, 100, 50}, {10, 20},   {-40, -5},  {60, 45}},
    {"top left corner",              {0, 1},       {0, 1},       {0, 1},       {5, -7},   {200, 100},
                                     {0, -100, 200, 100}, {-195, 93}, {5, -107},  {205, -7}},
    {"stretched with margins",       {0, 0},       {1, 1},       {0.5f, 0.5f}, {0, 0},    {-20, -10},
                                     {-190, -95, 380, 190}, {0, 0},   {10, 5},    {-10, -5}},
    {"bottom bar stretched across",  {0, 0},       {1, 0},       {0.5f, 0},    {0, 15},   {-40, 30},
                                     {-180, 0, 360, 30},  {0, -85},   {20, 15},   {-20, 45}},
    {"right edge, pivot right",      {1, 0.5f},    {1, 0.5f},    {1, 0.5f},    {-10, 0},  {50, 50},
                                     {-50, -25, 50, 50},  {190, 0},   {-60, -25}, {-10, 25}},
};
// clang-format on

} // namespace

TEST_F(RectLayout, AnchorsPivotAndOffsetsAgreeInEveryCase) {
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        Object& child = engine().create_object(c.name, &parent);
        auto& rt = rect_transform(child);
        rt.set_anchors(c.anchor_min, c.anchor_max);
        rt.set_pivot(c.pivot);
        rt.set_size_delta(c.size_delta);
        rt.set_anchored_position(c.anchored);
        EXPECT_EQ(rt.rect(), c.rect);
        EXPECT_VEC2(child.local_position().xy(), c.local.x, c.local.y);
        EXPECT_VEC2(rt.offset_min(), c.offset_min.x, c.offset_min.y);
        EXPECT_VEC2(rt.offset_max(), c.offset_max.x, c.offset_max.y);

        // The same element described by its offsets comes out the same.
        Object& twin = engine().create_object(std::string(c.name) + " twin", &parent);
        // Goes the other way round: offsets in, anchored position and size delta out. Anchors and
        // pivot are set first because both conversions depend on them.
        auto& other = rect_transform(twin);
        other.set_anchors(c.anchor_min, c.anchor_max);
        other.set_pivot(c.pivot);
        other.set_offset_min(c.offset_min);
        other.set_offset_max(c.offset_max);
        EXPECT_VEC2(other.anchored_position(), c.anchored.x, c.anchored.y);
        EXPECT_VEC2(other.size_delta(), c.size_delta.x, c.size_delta.y);
        EXPECT_VEC2(twin.local_position().xy(), c.local.x, c.local.y);
    }
}

TEST_F(RectLayout, ParentResizeKeepsAnchoredPositionsAndStretchesChildren) {
    Object& corner = engine().create_object("Corner", &parent);
    auto& corner_rt = rect_transform(corner);
    corner_rt.set_anchors({0, 1}, {0, 1});
    corner_rt.set_size_delta({20, 20});
    corner_rt.set_anchored_position({15, -15});
    Object& fill = engine().create_object("Fill", &parent);
    auto& fill_rt = rect_transform(fill);
    fill_rt.set_anchors({0, 0}, {1, 1});
    fill_rt.set_size_delta({-10, -10});
    Object& inner = engine().create_object("Inner", &fill);
    auto& inner_rt = rect_transform(inner);
    inner_rt.set_anchors({1, 1}, {1, 1});
    inner_rt.set_size_delta({4, 4});

    // The parent's corners move to x -300 and 300, y -150 and 150. Corner keeps its distance from
    // the top left, Fill grows to 600 - 10 by 300 - 10, and Inner sits at half of that, (295,
    // 145). No child is touched directly, so the resize has to reach the grandchild too.
    rect_transform(parent).set_size_delta({600, 300});

    EXPECT_VEC2(corner_rt.anchored_position(), 15, -15);
    EXPECT_VEC2(corner.local_position().xy(), -300 + 15, 150 - 15);
    EXPECT_VEC2(fill_rt.size(), 590, 290);
    // The grandchild follows its stretched parent's top-right corner.
    EXPECT_VEC2(inner.position().xy(), 295, 145);
}

TEST_F(RectLayout, MovingTheObjectMovesItsAnchoredPosition) {
    Object& child = engine().create_object("Child", &parent);
    auto& rt = rect_transform(child);
    rt.set_anchors({0, 0}, {0, 0});
    rt.set_anchored_position({30, 40});
    EXPECT_VEC2(child.position().xy(), -170, -60);
    // The anchor is the parent's lower left corner at (-200, -100), so moving the child to the
    // origin must read back as an anchored position of (200, 100).
    child.set_position({0, 0, 0});
    EXPECT_VEC2(rt.anchored_position(), 200, 100);
    // Only the width changes; the height of 100 is the one the child was created with.
    rt.set_size_with_current_anchors(Axis::Horizontal, 60);
    EXPECT_VEC2(rt.size(), 60, 100);
}

TEST_F(RectLayout, ReparentingKeepsAnchoredPositionOrWorldPositionAsAsked) {
    Object& other = engine().create_object("Other");
    rect_transform(other).set_size_delta({100, 100});
    other.set_position({1000, 0, 0});

    Object& keep_local = engine().create_object("KeepLocal", &parent);
    auto& a = rect_transform(keep_local);
    a.set_anchors({0, 0}, {0, 0});
    a.set_anchored_position({10, 10});
    // The anchored offset is kept and applied to the new parent, whose lower left corner is at
    // (950, -50), so the child jumps to (960, -40).
    keep_local.set_parent(&other, KeepWorld::No);
    EXPECT_VEC2(a.anchored_position(), 10, 10);
    EXPECT_VEC2(keep_local.position().xy(), 1000 - 50 + 10, -50 + 10);

    Object& keep_world = engine().create_object("KeepWorld", &parent);
    auto& b = rect_transform(keep_world);
    b.set_anchored_position({10, 10});
    // The world position is kept instead, so the anchored position is recomputed against the new
    // parent's centre: 10 - 1000 = -990.
    keep_world.set_parent(&other, KeepWorld::Yes);
    EXPECT_VEC2(keep_world.position().xy(), 10, 10);
    EXPECT_VEC2(b.anchored_position(), 10 - 1000, 10);
}

TEST_F(UiTest, ScreenRectAndCentreAreInScreenPixels) {
    Canvas& canvas = make_canvas();
    Object& box = make_element(canvas.object(), "Box", {0, 0}, {100, 50});
    auto& rt = *box.get_component<RectTransform>();
    rt.set_anchors({1, 1}, {1, 1});
    rt.set_pivot({1, 1});
    // Anchor and pivot are both the top right corner, so the pivot lands at (720 - 20, 1280 - 10)
    // = (700, 1270) and the box spans x 600 to 700, y 1220 to 1270. That is why a point at y 1250
    // is inside and one at 1275 is not.
    rt.set_anchored_position({-20, -10});
    EXPECT_EQ(rt.screen_rect(), (Rect{720 - 120, 1280 - 60, 100, 50}));
    EXPECT_VEC2(rt.screen_center(), 720 - 70, 1280 - 35);
    EXPECT_VEC2(box.position().xy(), 700, 1270);
    EXPECT_TRUE(rt.contains_screen_point({650, 1250}));
    EXPECT_FALSE(rt.contains_screen_point({650, 1275}));
}
