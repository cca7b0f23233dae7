/*
 * Checks what the program reads from and writes to disk: records as JSON, the preferences store,
 * and resource files. The preferences tests damage, block or share the store's folder, then open
 * it again to see which copy is read and what the warning says. The resource tests put awkward
 * things in a file's place and expect an error that names the file and the reason. Each test works
 * in a temporary folder of its own and removes it at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/json_record.h"
#include "platform/preferences.h"
#include "platform/resources.h"
#include "tests/support/test_engine.h"

using namespace platform;

namespace {
// The initial values double as the defaults for keys missing from the JSON, so the tests below
// depend on them.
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
    // The comparison is on the text, so key order counts. An ordered_json keeps the order of
    // insertion, where the plain nlohmann::json would sort the keys and put "flag" before "name".
    EXPECT_EQ(to_record_json(s).dump(), R"({"count":7,"name":"none","flag":true})");
    auto back = from_record_json<Sample>(nlohmann::ordered_json::parse(R"({"name":"x"})"), "t");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->count, 3);
    EXPECT_EQ(back->name, "x");
    // A key that is present with the wrong type is an error and does not fall back to the default.
    // The message starts from the name given by the caller, here "t".
    auto bad = from_record_json<Sample>(nlohmann::ordered_json::parse(R"({"count":"x"})"), "t");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().message.find("t: "), std::string::npos);
}

TEST(Preferences, SurviveARestartAndFallBackFromABadFile) {
    auto folder = tapline::testing::make_temp_folder("prefs");
    {
        // The scope closes this store before the next one opens the same folder, as a restart
        // would; a store that is still open keeps the folder to itself.
        Preferences p(folder);
        p.set_string("UserData", "{\"a\":1}");
        p.set_int("n", 5);
        ASSERT_TRUE(p.save());
        // The second save leaves n = 6 in preferences.json and keeps the store with n = 5 as the
        // previous one, which the torn file falls back to below.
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
        // The damaged file is kept under another name, so its contents are not lost when the next
        // save writes a new store.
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
        // Neither target exists on every system, so a missing one skips its case without failing
        // the test.
        if (!std::filesystem::exists(c.target)) continue;
        auto folder = tapline::testing::make_temp_folder("prefs");
        Preferences p(folder);
        p.set_int("n", 1);
        ASSERT_TRUE(p.save());
        EXPECT_EQ(p.last_save_problem(), SaveProblem::None);
        p.set_int("n", 2);
        // The save opens its temporary file by this name and so writes through the link into the
        // target. The name must come from temporary_file_for, since it holds the process number.
        std::filesystem::create_symlink(c.target, temporary_file_for(folder / "preferences.json"));
        const Status failed = p.save();
        ASSERT_FALSE(failed);
        EXPECT_NE(failed.error().message.find("preferences.json"), std::string::npos)
            << failed.error().message;
        EXPECT_EQ(p.last_save_problem(), c.problem) << failed.error().message;
        std::vector<std::string> left;
        // A folder is listed in no fixed order, hence the sort before the comparison. The exact
        // list shows that the link is gone and that no other file was left behind.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"preferences.json", "preferences.json.prev"}));
        // A second store opened on the folder reads what is on disk, 1, while p still holds the
        // unsaved 2 in memory.
        EXPECT_EQ(Preferences(folder).get_int("n"), 1) << "the stored copy is untouched";

        // The value is not set again: the failed save kept it in memory, and this one writes it.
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
    // The path is given without its ending; the file found is Good.json.
    EXPECT_EQ((*r.load_json("Data/Sheet/Good"))["a"], 1);
    auto bad = r.load_json("Data/Sheet/Bad");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().message.find("Bad.json:2:"), std::string::npos) << bad.error().message;
    EXPECT_FALSE(r.load_text("../etc/passwd"));
    EXPECT_FALSE(r.load_text("/etc/passwd"));
    EXPECT_NE(r.load_text("Data/Missing").error().message.find("not found"), std::string::npos);
    std::filesystem::remove_all(folder);
}

// Whatever sits in a file's place, reading it ends at once with the reason, and a file past the
// bound is not read into memory.
TEST(Resources, ReadsOnlyRegularFilesWithinTheBound) {
    auto folder = tapline::testing::make_temp_folder("read");
    std::ofstream(folder / "small") << "12345";
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zero");
    std::filesystem::create_directory(folder / "folder");
    // The name is both the entry in the folder and a part of the expected message.
    struct Case {
        const char* name;
        std::uintmax_t bound;
        const char* reason;
    };
    // A plain open of a fifo for reading waits until someone writes, and /dev/zero has no end, so
    // both must be refused by their kind before any read.
    const std::vector<Case> cases = {
        {"fifo", kMaxReadBytes, "is not a regular file"},
        {"zero", kMaxReadBytes, "is not a regular file"},
        {"folder", kMaxReadBytes, "is a folder"},
        {"small", 4, "is larger than 4 bytes"},
        {"missing", kMaxReadBytes, "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = read_file(folder / c.name, c.bound);
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().message.find(c.name), std::string::npos) << read.error().message;
        EXPECT_NE(read.error().message.find(c.reason), std::string::npos) << read.error().message;
    }
    // The bound is inclusive: five bytes pass with a bound of 5 and were refused above with 4.
    EXPECT_EQ(*read_file(folder / "small", 5), "12345");

    // A file named on the command line may be a pipe, as `<(command)` gives: it is read to its
    // end, and a device that never ends stops at the bound.
    std::thread writer([&] { std::ofstream(folder / "fifo") << "from a pipe"; });
    auto piped = read_named_file(folder / "fifo");
    // Joined before the ASSERT, because a failed ASSERT returns at once and destroying a thread
    // that is still joinable ends the program.
    writer.join();
    ASSERT_TRUE(piped) << piped.error().message;
    EXPECT_EQ(*piped, "from a pipe");
    auto endless = read_named_file(folder / "zero", 1000);
    ASSERT_FALSE(endless);
    EXPECT_NE(endless.error().message.find("is larger than 1000 bytes"), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(Resources, JsonNestedTooDeepIsAnErrorNotACrash) {
    // Puts depth copies of open before inner and as many of close after it: nested(2, "[", "]",
    // "1") gives [[1]].
    auto nested = [](int depth, const char* open, const char* close, const char* inner) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        text += inner;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    // The limit itself is allowed and one level more is not. Brackets within a string do not count
    // as nesting, and text cut short inside the nesting must fail as an error too.
    const std::vector<Case> cases = {
        {"arrays at the limit", nested(kMaxJsonDepth, "[", "]", "1"), true},
        {"arrays past it", nested(kMaxJsonDepth + 1, "[", "]", "1"), false},
        {"100000 arrays", nested(100000, "[", "]", ""), false},
        {"100000 objects", nested(100000, "{\"a\":", "}", "1"), false},
        {"a deep value after good keys", "{\"a\":1,\"b\":" + nested(100000, "[", "]", "") + "}",
         false},
        {"brackets inside a string", "[\"" + std::string(100000, '[') + "\"]", true},
        {"cut short inside the nesting", std::string(100000, '['), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parse_json(c.text, "deep.json");
        EXPECT_EQ(parsed.ok(), c.ok) << (parsed ? "" : parsed.error().message);
        if (!parsed) {
            // rfind with position 0 looks only at the start of the text, so the message must begin
            // with the name.
            EXPECT_EQ(parsed.error().message.rfind("deep.json:", 0), 0u);
        }
    }
    EXPECT_NE(parse_json(nested(300, "[", "]", ""), "d").error().message.find("nested deeper"),
              std::string::npos);
}

// What sits in the store's place, or stops it being moved aside, costs the store and nothing
// more: the start neither waits nor ends, and the warning says what happened.
TEST(Preferences, AStoreThatCannotBeReadIsNamedAndTheWarningSaysWhereItWent) {
    auto deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        const char* name;
        // Puts the obstacle at the given path, which must be free: mkfifo and create_symlink fail
        // on an existing name.
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;
        // Whether the warning must say that the file was moved aside. If false, it must say that
        // this could not be done.
        bool moved;
    };
    const std::vector<Case> cases = {
        {"a fifo", [](auto& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "is not a regular file", true},
        {"a link to /dev/zero", [](auto& f) { std::filesystem::create_symlink("/dev/zero", f); },
         "is not a regular file", true},
        {"deep nesting", [&](auto& f) { std::ofstream(f) << deep; }, "nested deeper", true},
        {"damaged, where .bad cannot be put",
         [](auto& f) {
             std::ofstream(f) << "{ torn";
             // A file cannot be renamed over a folder, and a folder with something in it does not
             // go away by a plain remove, so the name stays taken.
             std::filesystem::create_directories(f.string() + ".bad/in-the-way");
         },
         "not valid JSON", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = tapline::testing::make_temp_folder("prefs");
        {
            // Closed at the end of the scope, so that the store opened below is the one that holds
            // the folder.
            Preferences p(folder);
            p.set_int("n", 5);
            ASSERT_TRUE(p.save());
            ASSERT_TRUE(p.save()); // the same store as the previous good one
        }
        std::filesystem::remove(folder / "preferences.json");
        c.make(folder / "preferences.json");
        Preferences p(folder);
        EXPECT_EQ(p.get_int("n"), 5) << "the previous good store is used";
        const std::string& warning = p.load_warnings();
        EXPECT_NE(warning.find(c.reason), std::string::npos) << warning;
        // The two checks together ask for exactly one of the phrases, chosen by moved.
        EXPECT_EQ(warning.find("(moved aside to") != std::string::npos, c.moved) << warning;
        EXPECT_EQ(warning.find("could not be moved aside") != std::string::npos, !c.moved)
            << warning;
        // Removes the link to /dev/zero itself; remove_all does not follow symbolic links.
        std::filesystem::remove_all(folder);
    }
}

// Two runs on one data folder: the second reads, never saves, and says so; the first saves on.
TEST(Preferences, OnlyOneStoreAtATimeSavesToAFolder) {
    auto folder = tapline::testing::make_temp_folder("prefs");
    // Held by pointer so that the test can close this store before its end. The reference first
    // must not be used after that reset.
    auto first_ = std::make_unique<Preferences>(folder);
    Preferences& first = *first_;
    first.set_int("n", 1);
    ASSERT_TRUE(first.save());
    {
        Preferences second(folder);
        EXPECT_TRUE(second.in_use_elsewhere());
        EXPECT_NE(second.load_warnings().find("in use by another running copy"), std::string::npos)
            << second.load_warnings();
        EXPECT_EQ(second.get_int("n"), 1);
        second.set_int("n", 99);
        EXPECT_FALSE(second.save());
        EXPECT_EQ(second.last_save_problem(), SaveProblem::InUse);
        first.set_int("n", 2);
        ASSERT_TRUE(first.save()) << "the holder saves while the other runs";
    }
    EXPECT_FALSE(first.in_use_elsewhere());
    // The 99 set in the refused store did not reach the disk. This store is also opened while
    // first holds the folder, since reading is still allowed.
    EXPECT_EQ(Preferences(folder).get_int("n"), 2);
    // Temporary files are named after their process, so that two runs never share one; a
    // leftover is removed by the next run to hold the folder, and by no other.
    const auto leftover = folder / "preferences.json.12345.tmp";
    std::ofstream(leftover) << "a save cut short";
    // Opens a store and closes it again within the statement. As first holds the folder, this one
    // must leave the leftover alone.
    Preferences(folder).get_int("n");
    EXPECT_TRUE(std::filesystem::exists(leftover)) << "the folder is still held";
    EXPECT_NE(temporary_file_for(folder / "preferences.json")
                  .filename()
                  .string()
                  .find(std::to_string(::getpid())),
              std::string::npos);
    // Gives up the folder, so the store opened next is the one to hold it and clears the leftover
    // away.
    first_.reset();
    Preferences(folder).get_int("n");
    EXPECT_FALSE(std::filesystem::exists(leftover));
    std::filesystem::remove_all(folder);
}
