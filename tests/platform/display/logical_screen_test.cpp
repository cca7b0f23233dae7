// The logical screen follows the window's shape and keeps the configured pixels.

#include <gtest/gtest.h>

#include "platform/display/logical_screen.h"

using platform::ScreenSize;
using platform::Vec2;

TEST(LogicalScreen, FollowsTheWindowShapeAndHoldsTheConfiguredScreen) {
    struct Case {
        ScreenSize window, expected;
    };
    const ScreenSize configured{720, 1280};
    const Case cases[] = {
        {{486, 864}, {720, 1280}},   // the window as opened: exactly the configured screen
        {{487, 864}, {720, 1280}},   // a pixel off the shape after a drag still is
        {{1440, 2560}, {720, 1280}}, // larger windows do not add logical pixels
        {{864, 864}, {1280, 1280}},  // wider: the extra room is at the sides
        {{864, 486}, {2276, 1280}},  // landscape
        {{300, 1280}, {720, 3072}},  // taller than the shape
        {{0, 0}, {720, 1280}},       // minimised
    };
    for (const Case& c : cases) {
        ScreenSize got = platform::logical_screen_for(configured, c.window);
        EXPECT_EQ(got, c.expected) << c.window.width << "x" << c.window.height << " gave "
                                   << got.width << "x" << got.height;
    }
}

TEST(LogicalScreen, WindowPointsMapToScreenPixelsFromTheBottomLeftAndBack) {
    ScreenSize window{486, 864}, screen{720, 1280};
    EXPECT_EQ(platform::window_to_screen({0, 0}, window, screen), (Vec2{0, 1280}));
    EXPECT_EQ(platform::window_to_screen({486, 864}, window, screen), (Vec2{720, 0}));
    Vec2 back = platform::screen_to_window(platform::window_to_screen({100, 700}, window, screen),
                                           window, screen);
    EXPECT_NEAR(back.x, 100, 1e-3);
    EXPECT_NEAR(back.y, 700, 1e-3);
}

TEST(LogicalScreen, TheFirstWindowHasTheScreensShapeAtMostOfTheDisplay) {
    EXPECT_EQ(platform::initial_window_size({720, 1280}, {1280, 1024}), (ScreenSize{486, 864}));
    EXPECT_EQ(platform::initial_window_size({720, 1280}, {1920, 1080}), (ScreenSize{513, 912}));
    // A display too narrow for the shape at that height (a portrait tablet on its side).
    ScreenSize narrow = platform::initial_window_size({1280, 720}, {800, 1280});
    EXPECT_LE(narrow.width, 760);
}
