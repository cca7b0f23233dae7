// A short soak: games of random input in one process. The long one is `tapline soak`.

#include <gtest/gtest.h>

#include "cli/soak.h"

TEST(Soak, GamesOfRandomInputKeepTheRecordConsistentAndTheObjectsBounded) {
    SoakOptions options;
    options.games = 8;
    options.seed = 11;
    const SoakReport report = RunSoak(options, GameOptions{});
    for (const std::string& problem : report.problems)
        ADD_FAILURE() << problem;
    ASSERT_EQ(report.games, options.games);
    EXPECT_GE(report.savesChecked, options.games) << "every result saves";
    EXPECT_GT(report.refused, 0) << "random input also tries what cannot be done";
    // The pools grow to what a game needs, then stay: an object left behind every game, or
    // every frame, would pass this bound within a few games.
    ASSERT_EQ(report.samples.size(), static_cast<std::size_t>(options.games));
    const std::size_t warm = report.samples[1].liveObjects;
    for (const SoakSample& sample : report.samples)
        EXPECT_LE(sample.liveObjects, warm + warm / 2) << "after game " << sample.game;
}
