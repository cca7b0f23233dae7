// The options in the player record: left out while they are the defaults (the record keeps its
// older form), kept when changed, and each one range-checked on reading.

#include <gtest/gtest.h>

#include "player/user_data.h"

namespace {

// Wraps the options text in a record whose jewel is 7, so a test can also check that a bad option
// leaves its neighbours alone. A failed read marks the test as failed but does not stop it. The
// caller then gets a default reading, so the error is not dereferenced as a value.
UserDataReading Read(const std::string& options) {
    auto read = read_user_data(R"({"jewel": 7, "options": )" + options + "}", "store");
    EXPECT_TRUE(read) << (read ? "" : read.error().message);
    return read ? *read : UserDataReading{};
}

} // namespace

TEST(PlayerOptions, DefaultsAreLeftOutAndChangesComeBack) {
    UserData record;
    EXPECT_EQ(user_data_to_text(record).find("options"), std::string::npos);

    record.options.musicVolume = 35;
    // 1.3 has no exact float form, and widened to double it would print as about 1.29999995. The
    // text check below demands the short form.
    record.options.scrollSpeed = 1.3f;
    record.options.hitErrorBar = true;
    record.options.tapKeys = {"D", "K"};
    record.options.spreadKey = "Space";
    std::string text = user_data_to_text(record);
    EXPECT_NE(text.find(R"("scrollSpeed":1.3)"), std::string::npos) << text;
    auto back = user_data_from_text(text, "store");
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(back->options, record.options);
}

TEST(PlayerOptions, EachBadFieldFallsBackAloneAndIsNamed) {
    struct Case {
        std::string options;
        std::string named;
    };
    // Each row pairs one bad entry with a good effectVolume of 40. The key rows look for words of
    // the message, as a double binding concerns the keys together: F twice among the tap keys, or
    // F as both tap and spread key.
    const std::vector<Case> cases = {
        {R"({"musicVolume": 101, "effectVolume": 40})", "options.musicVolume"},
        {R"({"musicVolume": -1, "effectVolume": 40})", "options.musicVolume"},
        {R"({"musicVolume": 12.5, "effectVolume": 40})", "options.musicVolume"},
        {R"({"musicVolume": "loud", "effectVolume": 40})", "options.musicVolume"},
        {R"({"scrollSpeed": 0.4, "effectVolume": 40})", "options.scrollSpeed"},
        {R"({"scrollSpeed": 2.05, "effectVolume": 40})", "options.scrollSpeed"},
        {R"({"easyScrollSpeed": 1.25, "effectVolume": 40})", "options.easyScrollSpeed"},
        {R"({"hitSound": 1, "effectVolume": 40})", "options.hitSound"},
        {R"({"tapKeys": ["F", "F"], "effectVolume": 40})", "bound twice"},
        {R"({"tapKeys": ["F"], "spreadKey": "F", "effectVolume": 40})", "bound twice"},
        {R"({"tapKeys": ["Escape"], "effectVolume": 40})", "can be bound"},
        {R"({"tapKeys": [], "effectVolume": 40})", "tap keys"},
        {R"({"slideLeftKey": 3, "effectVolume": 40})", "options.slideLeftKey"},
    };
    for (const Case& c : cases) {
        UserDataReading read = Read(c.options);
        // Stops here on a wrong count, because problems[0] is indexed next.
        ASSERT_EQ(read.problems.size(), 1u) << c.options;
        EXPECT_NE(read.problems[0].find(c.named), std::string::npos) << read.problems[0];
        EXPECT_EQ(read.record.jewel, 7) << "the rest of the record is kept";
        EXPECT_EQ(read.record.options.effectVolume, 40) << c.options;
        // Defaults with only effectVolume changed: comparing the whole struct shows that the bad
        // field took its default and no other option moved.
        PlayerOptions expected;
        expected.effectVolume = 40;
        EXPECT_EQ(read.record.options, expected) << c.options;
    }
    // An array in place of the options object is one problem, not one for each field, and leaves
    // all options at their defaults.
    UserDataReading notObject = Read("[1]");
    ASSERT_EQ(notObject.problems.size(), 1u);
    EXPECT_EQ(notObject.record.options, PlayerOptions{});
}

TEST(PlayerOptions, StepsReadAsTheirOwnFloat) {
    // The first value is a double slightly above 0.7 and must still equal 0.7f exactly. The second
    // is a whole number given for a float option.
    UserDataReading read = Read(R"({"scrollSpeed": 0.7000000000000001, "easyScrollSpeed": 2})");
    EXPECT_TRUE(read.problems.empty());
    EXPECT_EQ(read.record.options.scrollSpeed, 0.7f);
    EXPECT_EQ(read.record.options.easyScrollSpeed, 2.0f);
}
