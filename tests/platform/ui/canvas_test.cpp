/*
 * Checks how a canvas is scaled to the screen and what is collected from the scene for drawing.
 * The scaler cases compare the factor, the canvas size in units and the area covered in pixels.
 * The other tests build small trees of elements, collect a flat draw list or the world labels, and
 * compare order, rectangles, colours, clips and button states. Rectangles and positions come out
 * in pixels with y going up, while elements are placed in canvas units.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/motion/particle_effect.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace platform;
using tapline::testing::TestEngine;
using tapline::testing::UiTest;

namespace {

// The expected canvas is the screen divided by the factor, in units. Match 0 takes the factor from
// the width alone and 1 from the height alone.
struct ScalerCase {
    ScreenSize screen;
    float match;
    float factor;
    Vec2 canvas;
};

// Against the reference of 720 by 1280, a screen of 1080 by 2340 at match 0 has the factor 1080 /
// 720 = 1.5, which makes the canvas 2340 / 1.5 = 1560 units high.
const ScalerCase kScalerCases[] = {
    {{720, 1280}, 0, 1, {720, 1280}},
    {{720, 1280}, 1, 1, {720, 1280}},
    {{1080, 2340}, 0, 1.5f, {720, 1560}},
    {{1080, 2340}, 1, 2340.0f / 1280, {1080 / (2340.0f / 1280), 1280}},
    {{1536, 2048}, 0, 1536.0f / 720, {720, 2048 / (1536.0f / 720)}},
    {{1536, 2048}, 1, 1.6f, {960, 1280}},
    {{1920, 1080}, 0, 1920.0f / 720, {720, 405}},
    {{1920, 1080}, 1, 0.84375f, {1920 / 0.84375f, 1280}},
    // Twice the reference width, the same height: halfway on a log scale is sqrt(2).
    {{1440, 1280}, 0.5f, std::sqrt(2.0f), {1440 / std::sqrt(2.0f), 1280 / std::sqrt(2.0f)}},
};

} // namespace

TEST(CanvasScaler, MatchesWidthOrHeightOnEveryScreen) {
    for (const ScalerCase& c : kScalerCases) {
        SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height) +
                     " match " + std::to_string(c.match));
        TestEngine t(c.screen);
        Object& root = t.engine().create_object("Canvas");
        t.engine().begin_build();
        rect_transform(root);
        auto& canvas = root.add_component<Canvas>();
        auto& scaler = root.add_component<CanvasScaler>();
        scaler.set_reference_resolution({720, 1280});
        scaler.set_match_width_or_height(c.match);
        t.engine().end_build();
        // The factor is compared almost to the last bit. Sizes and corners come out of further
        // arithmetic and get a wider tolerance.
        EXPECT_FLOAT_EQ(canvas.scale_factor(), c.factor);
        EXPECT_NEAR(canvas.size().x, c.canvas.x, 1e-3f);
        EXPECT_NEAR(canvas.size().y, c.canvas.y, 1e-3f);
        // The canvas covers the screen exactly, in pixels.
        auto& rt = *root.get_component<RectTransform>();
        Rect screen = rt.screen_rect();
        EXPECT_NEAR(screen.x, 0, 1e-2f);
        EXPECT_NEAR(screen.y, 0, 1e-2f);
        EXPECT_NEAR(screen.width, c.screen.width, 1e-2f);
        EXPECT_NEAR(screen.height, c.screen.height, 1e-2f);
    }
}

TEST_F(UiTest, CanvasFollowsTheScreenSizeAndMatchChanges) {
    Canvas& canvas = make_canvas();
    Object& top = make_element(canvas.object(), "Top", {0, -50}, {100, 100});
    // Both anchors sit at the middle of the top edge, so the y of -50 counts down from the top and
    // keeps its distance when the screen grows.
    rect_transform(top).set_anchors({0.5f, 1}, {0.5f, 1});
    EXPECT_NEAR(top.position().y, 1280 - 50, 1e-3f);

    // The new size is read after a step, while the change of match further down shows at once,
    // without one.
    t.device().set_screen_size({1080, 2340});
    t.step();
    EXPECT_FLOAT_EQ(canvas.scale_factor(), 1.5f);
    EXPECT_NEAR(canvas.size().y, 1560, 1e-3f);
    // Still 50 canvas units below the top: 75 pixels.
    EXPECT_NEAR(top.position().x, 540, 1e-3f);
    EXPECT_NEAR(top.position().y, 2340 - 75, 1e-2f);

    canvas.object().get_component<CanvasScaler>()->set_match_width_or_height(1);
    EXPECT_FLOAT_EQ(canvas.scale_factor(), 2340.0f / 1280);
    EXPECT_NEAR(canvas.size().y, 1280, 1e-3f);
}

TEST_F(UiTest, DrawListFollowsSortOrderHierarchyAndFades) {
    // The front canvas is made first, so a list in order of creation would fail: the lower sort
    // order must come first.
    Canvas& front = make_canvas("Front", 5);
    Canvas& back = make_canvas("Back", 0);
    Object& panel = make_element(front.object(), "Panel", {0, 0}, {200, 200});
    panel.add_component<CanvasGroup>().set_alpha(0.5f);
    // The last argument leaves out the Image, so that Text is the only graphic on this element.
    Object& label = make_element(panel, "Label", {0, 0}, {100, 20}, false);
    auto& text = label.add_component<Text>();
    text.set_text("hello");
    text.set_font_size(30);
    Object& inner = make_element(panel, "Inner", {0, 0}, {10, 10});
    inner.add_component<CanvasGroup>().set_alpha(0.5f);
    inner.get_component<Image>()->set_color({1, 0, 0, 0.8f});
    Object& hidden = make_element(panel, "Hidden", {0, 0}, {10, 10});
    hidden.set_active(false);
    Object& clear = make_element(panel, "Clear", {0, 0}, {10, 10});
    clear.get_component<Image>()->set_color({1, 1, 1, 0});
    Object& background = make_element(back.object(), "Background", {0, 0}, {720, 1280});
    background.get_component<Image>()->set_sprite("bg");

    std::vector<DrawItem> items;
    collect_draw_list(engine(), items);
    // Background, Panel, Label and Inner are left. The inactive Hidden and the fully transparent
    // Clear give no items.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].graphic->object().name(), "Background");
    EXPECT_EQ(items[0].sprite, "bg");
    EXPECT_EQ(items[0].rect, (Rect{0, 0, 720, 1280}));
    EXPECT_EQ(items[1].graphic->object().name(), "Panel");
    EXPECT_FLOAT_EQ(items[1].color.a, 0.5f);
    // The panel is 200 units wide around the screen's middle (360, 640) at factor 1, so its corner
    // is at 360 - 100 = 260 and 640 - 100 = 540.
    EXPECT_EQ(items[1].rect, (Rect{260, 540, 200, 200}));
    EXPECT_EQ(items[2].kind, DrawKind::Text);
    EXPECT_EQ(items[2].text, "hello");
    EXPECT_EQ(items[2].font_size, 30);
    // The alphas of both groups multiply with the image's own: 0.5 * 0.5 * 0.8 = 0.2.
    EXPECT_FLOAT_EQ(items[3].color.a, 0.5f * 0.5f * 0.8f);
    EXPECT_EQ(items[3].sort_order, 5);
}

TEST_F(UiTest, DrawListClipsToMasksAndScalesWithTheCanvas) {
    t.device().set_screen_size({1080, 2340});
    Canvas& canvas = make_canvas();
    Object& viewport = make_element(canvas.object(), "Viewport", {0, 0}, {100, 100});
    viewport.add_component<RectMask>();
    Object& item = make_element(viewport, "Item", {60, 0}, {100, 100});
    std::vector<DrawItem> items;
    collect_draw_list(engine(), items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[1].clipped);
    // The mask's 100 units are 150 pixels at factor 1.5, so it reaches 75 pixels to each side of
    // the middle (540, 1170).
    EXPECT_EQ(items[1].clip, (Rect{540 - 75, 1170 - 75, 150, 150}));
    // The rectangle is the whole item, not cut to the mask: the clip is carried beside it. The
    // offset of 60 units is 90 pixels.
    EXPECT_EQ(items[1].rect, (Rect{540 + 90 - 75, 1170 - 75, 150, 150}));
    EXPECT_FLOAT_EQ(items[1].pixel_scale, 1.5f);
    EXPECT_EQ(items[1].graphic, item.get_component<Image>());
}

TEST_F(UiTest, DrawListCarriesTheStateOfTheButtonAnElementBelongsTo) {
    Canvas& canvas = make_canvas();
    Object& button = make_element(canvas.object(), "Button", {0, 0}, {200, 100});
    button.add_component<Button>();
    Object& label = make_element(button, "Label", {0, 0}, {200, 100}, false);
    label.add_component<Text>().set_text("Go");
    // A slider that takes no input is not drawn as disabled: only buttons and toggles show it.
    Object& gauge = make_element(canvas.object(), "Gauge", {0, 300}, {400, 40});
    gauge.add_component<Slider>().set_interactable(false);
    make_element(canvas.object(), "Beside", {0, -300}, {100, 100});
    Object& burst = make_element(canvas.object(), "Burst", {0, -300}, {10, 10}, false);
    burst.add_component<platform::ParticleEffect>(platform::ParticleSettings{.burst_count = 3});
    auto states = [&] {
        std::vector<DrawItem> items;
        collect_draw_list(engine(), items);
        std::vector<std::pair<std::string, InteractionState>> out;
        // The item of the particle effect has no graphic, so it gets a name here. Its burst of
        // three shows up as one item in the list.
        for (const DrawItem& item : items)
            out.emplace_back(item.graphic ? item.graphic->object().name() : "particles",
                             item.interaction);
        return out;
    };
    using S = InteractionState;
    using States = std::vector<std::pair<std::string, InteractionState>>;
    t.step();
    EXPECT_EQ(states(), (States{{"Button", S::Normal},
                                {"Label", S::Normal},
                                {"Gauge", S::Normal},
                                {"Beside", S::Normal},
                                {"particles", S::Normal}}));
    // The screen's middle lies on the button and on its label, and both must show the press.
    // "Beside", 300 units lower, must not change.
    touch(TouchPhase::Began, {360, 640});
    t.step();
    EXPECT_EQ(states()[0].second, S::Pressed);
    EXPECT_EQ(states()[1].second, S::Pressed);
    EXPECT_EQ(states()[3].second, S::Normal);
    touch(TouchPhase::Ended, {360, 640});
    t.step();
    EXPECT_EQ(states()[0].second, S::Normal);
    // No step follows: the list reads the state at the time it is collected.
    button.get_component<Button>()->set_interactable(false);
    EXPECT_EQ(states()[0].second, S::Disabled);
    EXPECT_EQ(states()[1].second, S::Disabled);
}

TEST_F(UiTest, WorldLabelsAreCollectedWithTheirPlace) {
    Object& board = engine().create_object("Board");
    board.set_position({0, 3, 0});
    Object& label = engine().create_object("Label", &board);
    auto& mesh = label.add_component<TextMesh>();
    mesh.set_text("x2");
    label.set_local_position({1, 0, 0});
    std::vector<WorldLabel> labels;
    collect_world_labels(engine(), labels);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].mesh, &mesh);
    // The place is the board's plus the label's own offset: (0, 3, 0) + (1, 0, 0).
    EXPECT_EQ(labels[0].position, (Vec3{1, 3, 0}));
}
