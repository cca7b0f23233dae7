/*
 * Checks how command-line words become game options: values are parsed into typed fields, the
 * command is picked out from among the options, and a bad word is answered with an error that
 * names it. TakeCommand changes the list it is given, and ParseGameOptions takes the command and
 * the remaining words separately.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/game_options.h"

TEST(GameOptions, EachCommandTakesItsOwnOptionsAndTheCommonOnesAnywhere) {
    auto headless = ParseGameOptions("headless", {"--screen", "360x640", "--seed", "7", "--fps",
                                                  "60", "--timeout", "1.5", "--data-dir", "d"});
    ASSERT_TRUE(headless) << headless.error().message;
    EXPECT_EQ(headless->screen.width, 360);
    EXPECT_EQ(headless->screen.height, 640);
    EXPECT_EQ(headless->seed, 7u);
    EXPECT_EQ(headless->fps, 60);
    // The timeout is counted in milliseconds, so 1.5 seconds become 1500.
    EXPECT_EQ(headless->timeout.count(), 1500);
    EXPECT_EQ(headless->dataDir->string(), "d");

    auto replay = ParseGameOptions("replay", {"game.tlr", "--chart", "c.json"});
    ASSERT_TRUE(replay) << replay.error().message;
    EXPECT_EQ(replay->files, std::vector<std::string>{"game.tlr"});
    EXPECT_EQ(*replay->chart, "c.json");

    // The command is the first word that is neither a common option nor its value.
    std::vector<std::string> args{"--seed", "3", "--language", "ko", "simulate", "--autoplay"};
    // The 3 and the ko are passed over as values of --seed and --language, which leaves simulate.
    // It is removed from the list and the other words keep their order.
    EXPECT_EQ(TakeCommand(args), "simulate");
    EXPECT_EQ(args, (std::vector<std::string>{"--seed", "3", "--language", "ko", "--autoplay"}));
    std::vector<std::string> window{"--size", "450x800"};
    // An option in the first place means no command was given, and the result is empty.
    EXPECT_EQ(TakeCommand(window), "");
}

TEST(GameOptions, ABadOptionIsNamed) {
    struct Case {
        std::string command;
        std::vector<std::string> args;
        std::string message;
    };
    // Several values sit just past a limit: 1001 frames against a maximum of 1000, a timeout of 0,
    // a width of 0. Options also depend on the command: --demo is known to headless but not to
    // simulate.
    const Case cases[] = {
        {"simulate", {"--demo"}, "unknown option --demo"},
        {"headless", {"stray"}, "unknown option stray"},
        {"headless", {"--screen"}, "--screen needs a value"},
        {"window", {"--size", "0x800"}, "--size takes WxH"},
        {"window", {"--screen", "720x1280x3"}, "--screen takes WxH"},
        {"headless", {"--screen", "20000x10"}, "--screen takes WxH"},
        {"headless", {"--fps", "1001"}, "--fps takes a whole number from 1 to 1000"},
        {"headless", {"--timeout", "0"}, "--timeout takes a number of seconds above 0"},
        {"soak", {"--games", "x"}, "--games takes a whole number"},
        {"headless", {"--language", "fr"}, "--language takes en or ko"},
        {"headless", {"--seed", "-1"}, "--seed takes a whole number"},
        {"headless", {"--demo", "--script", "-"}, "--demo and --script exclude each other"},
    };
    for (const Case& c : cases) {
        auto parsed = ParseGameOptions(c.command, c.args);
        ASSERT_FALSE(parsed) << c.message;
        EXPECT_NE(parsed.error().message.find(c.message), std::string::npos)
            << parsed.error().message;
    }
}
