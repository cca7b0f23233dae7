/*
 * Checks how the UI follows the screen's shape, first through the bare match rule and then in a
 * running app whose device changes size. The app test steps frames after a resize before it reads
 * orientation notices or canvas sizes.
 */
#include <gtest/gtest.h>

#include "tests/support/game_app.h"
#include "ui/dynamic_canvas_scaler.h"
#include "ui/ui_manager.h"

using namespace platform;
using tapline::testing::GameApp;
using tapline::testing::TestEngine;

TEST(Screen, MatchRuleForScreenShapes) {
    struct Case {
        ScreenSize screen;
        float match;
    };
    // The reference is 720 by 1280, a ratio of 0.5625. 1080 by 2340 is narrower at 0.46 and
    // matches width (0); 1536 by 2048 is wider at 0.75 and matches height (1).
    for (Case c : {Case{{720, 1280}, 0}, Case{{1080, 2340}, 0}, Case{{1536, 2048}, 1},
                   Case{{1920, 1080}, 1}})
        EXPECT_EQ(MatchForScreen(c.screen, {720, 1280}), c.match)
            << c.screen.width << "x" << c.screen.height;
}

TEST(Screen, OrientationChangesNotifyOnceAndCanvasUnitsConvert) {
    GameApp app({1080, 2340});
    app.step(2);
    UIManager& ui = UIManager::Instance();
    int landscape = 0, portrait = 0;
    auto subscription = ui.eventOrientation.subscribe([&](ScreenOrientation o) {
        (o == ScreenOrientation::LandscapeLeft ? landscape : portrait)++;
    });
    app.step(3);
    EXPECT_EQ(landscape + portrait, 0) << "no change, no notice";
    app.device().set_screen_size({2340, 1080});
    app.step(3);
    EXPECT_EQ(landscape, 1);
    app.device().set_screen_size({1080, 2340});
    app.step(3);
    EXPECT_EQ(portrait, 1);

    auto* canvas = app.engine().find_object("Managers/PopupManager/PopupCanvas");
    ASSERT_NE(canvas, nullptr);
    auto* scaler = canvas->get_component<DynamicCanvasScaler>();
    app.step();
    Vec2 size = scaler->RT->size();
    EXPECT_NEAR(size.x, 720, 0.01);
    // Matching width scales by 1080 / 720 = 1.5, so 2340 pixels become 1560 units and, below, 150
    // pixels become 100.
    EXPECT_NEAR(size.y, 1560, 0.01);
    Vec2 p = scaler->ScreenToCansvasPos({0, 150});
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, 100, 1e-3);
    EXPECT_FALSE(ui.IsNotchScreen());
    app.device().set_screen_size({1125, 2436});
    // No step comes before this check, so the answer must follow the new size at once.
    EXPECT_TRUE(ui.IsNotchScreen());
    app.device().set_screen_size({2436, 1125});
    EXPECT_FALSE(ui.IsNotchScreen());
}
