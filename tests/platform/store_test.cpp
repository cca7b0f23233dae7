#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/json_record.h"
#include "platform/preferences.h"
#include "platform/resources.h"
#include "tests/support/test_engine.h"

using namespace platform;

namespace {
struct Sample {
    int count = 3;
    std::string name = "none";
    bool flag = true;
    TAPLINE_RECORD(Sample, count, name, flag)
};
} // namespace

TEST(Records, KeysInDeclarationOrderMissingKeysDefault) {
    Sample s;
    s.count = 7;
    EXPECT_EQ(to_record_json(s).dump(), R"({"count":7,"name":"none","flag":true})");
    auto back = from_record_json<Sample>(nlohmann::ordered_json::parse(R"({"name":"x"})"), "t");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->count, 3);
    EXPECT_EQ(back->name, "x");
    auto bad = from_record_json<Sample>(nlohmann::ordered_json::parse(R"({"count":"x"})"), "t");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().message.find("t: "), std::string::npos);
}

TEST(Preferences, SurviveARestartAndFallBackFromABadFile) {
    auto folder = tapline::testing::make_temp_folder("prefs");
    {
        Preferences p(folder);
        p.set_string("UserData", "{\"a\":1}");
        p.set_int("n", 5);
        ASSERT_TRUE(p.save());
        p.set_int("n", 6);
        ASSERT_TRUE(p.save());
    }
    {
        Preferences p(folder);
        EXPECT_EQ(p.get_int("n"), 6);
        EXPECT_EQ(p.get_string("UserData"), "{\"a\":1}");
        EXPECT_TRUE(p.load_warnings().empty());
    }
    std::ofstream(folder / "preferences.json") << "{ torn";
    {
        Preferences p(folder);
        EXPECT_EQ(p.get_int("n"), 5) << "the previous good store is used";
        EXPECT_NE(p.load_warnings().find("preferences.json"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(folder / "preferences.json.bad"));
    }
    std::filesystem::remove_all(folder);
}

// A write into the store's temporary file meets the problem: it is a link to a device that is
// full, or to a file nobody may write (a read-only folder when the tests run as root, whom
// permissions do not stop).
TEST(Preferences, AFailedSaveSaysWhyLeavesNoTemporaryFileAndTheNextSaveGoesThrough) {
    struct Case {
        const char* name;
        std::filesystem::path target;
        SaveProblem problem;
    };
    const std::vector<Case> cases = {
        {"full disk", "/dev/full", SaveProblem::NoSpace},
        {"not writable", "/sys/kernel/notes", SaveProblem::NotWritable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!std::filesystem::exists(c.target)) continue;
        auto folder = tapline::testing::make_temp_folder("prefs");
        Preferences p(folder);
        p.set_int("n", 1);
        ASSERT_TRUE(p.save());
        EXPECT_EQ(p.last_save_problem(), SaveProblem::None);
        p.set_int("n", 2);
        std::filesystem::create_symlink(c.target, folder / "preferences.json.tmp");
        const Status failed = p.save();
        ASSERT_FALSE(failed);
        EXPECT_NE(failed.error().message.find("preferences.json"), std::string::npos)
            << failed.error().message;
        EXPECT_EQ(p.last_save_problem(), c.problem) << failed.error().message;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"preferences.json", "preferences.json.prev"}));
        EXPECT_EQ(Preferences(folder).get_int("n"), 1) << "the stored copy is untouched";

        ASSERT_TRUE(p.save()) << "the next save point tries again";
        EXPECT_EQ(p.last_save_problem(), SaveProblem::None);
        EXPECT_EQ(Preferences(folder).get_int("n"), 2);
        std::filesystem::remove_all(folder);
    }
}

TEST(Resources, FindsByPathAndRefusesEscapes) {
    auto folder = tapline::testing::make_temp_folder("res");
    std::filesystem::create_directories(folder / "Data/Sheet");
    std::ofstream(folder / "Data/Sheet/Good.json") << R"({"a": 1})";
    std::ofstream(folder / "Data/Sheet/Bad.json") << "{\n  \"a\": ,\n}";
    Resources r({folder});
    EXPECT_EQ((*r.load_json("Data/Sheet/Good"))["a"], 1);
    auto bad = r.load_json("Data/Sheet/Bad");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().message.find("Bad.json:2:"), std::string::npos) << bad.error().message;
    EXPECT_FALSE(r.load_text("../etc/passwd"));
    EXPECT_FALSE(r.load_text("/etc/passwd"));
    EXPECT_NE(r.load_text("Data/Missing").error().message.find("not found"), std::string::npos);
    std::filesystem::remove_all(folder);
}
