/*
 * Checks how the player's record is loaded, changed, saved and rescued when its stored text is
 * damaged. The fixture keeps one temporary folder while engines come and go on it, so a restart
 * shows what really reached the disk. A test usually puts text in the store, creates a manager,
 * which loads it at once, and then looks at the record, the warnings on stderr, the traced events
 * and the calls made to the fake links. The order matters: stored text must be in place before
 * Manager(), and messages to the player need a step after it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/preferences.h"
#include "player/player_data_manager.h"
#include "services/global_setting.h"
#include "tests/support/test_engine.h"

using tapline::testing::TestEngine;

namespace {

namespace fs = std::filesystem;

// A catalogue of the test's choosing, and a record of what the jewel counter was asked to show.
struct FakeLinks : PlayerDataLinks {
    // The arguments of one PlayJewelEffect() call, kept so that a test can compare them later.
    struct Effect {
        int jewelCount;
        platform::Vec2 startPos;
        float delay;
    };
    std::vector<SongUnlockRule> songs;
    std::vector<int> texts;
    std::vector<Effect> effects;

    int SongCount() const override { return static_cast<int>(songs.size()); }
    SongUnlockRule GetSongUnlockRule(int id) const override {
        // An id outside the catalogue gets a default rule instead of an out-of-range read;
        // UnlockRules relies on this for its song 4.
        return id >= 0 && id < SongCount() ? songs[static_cast<std::size_t>(id)] : SongUnlockRule{};
    }
    void SetJewelText(int jewel) override { texts.push_back(jewel); }
    void PlayJewelEffect(int jewelCount, platform::Vec2 startPos, float delay) override {
        effects.push_back({jewelCount, startPos, delay});
    }
    bool TellReadProblem(RecordReadProblem problem) override {
        // Each call is kept, even a repeated one, so the length of the list shows whether the
        // player was told more than once.
        readProblems.push_back(problem);
        return true;
    }
    std::vector<RecordReadProblem> readProblems;
};

constexpr SongUnlockRule kFree{true, 0};
SongUnlockRule ad(int price) {
    return {false, price};
}
// Equal to ad() of the same price. The name only tells the reader which kind of song a test has in
// mind, as the unlock rule itself is the same for both.
SongUnlockRule jewel(int price) {
    return {false, price};
}

// One data folder that outlives the engines run on it, so a test can restart the application.
class PlayerData : public ::testing::Test {
protected:
    // The folder is set by its member initialiser before this body runs, so Start() can already
    // use it.
    PlayerData() { Start(); }
    ~PlayerData() override {
        // The engine goes before its folder, so nothing is still running on the files while they
        // are removed.
        game.reset();
        fs::remove_all(folder);
    }

    // The new engine is built before the assignment drops an old one. Callers therefore reset game
    // first; otherwise two engines would be open on the same folder for a moment.
    void Start() { game = std::make_unique<TestEngine>(platform::ScreenSize{}, "en", folder); }
    // Asks for no save itself. A test that wants its changes to outlive the restart must first
    // pass a save point or call SaveUserData().
    void Restart() {
        game.reset();
        Start();
    }
    // The reference belongs to the engine now running, so fetch it again after a restart instead
    // of keeping it.
    platform::Preferences& Store() { return game->engine().preferences(); }

    // A manager on a plain object; it loads the record as it is created.
    PlayerDataManager& Manager(std::vector<SongUnlockRule> songs = {}) {
        // The record is read inside add_component(), before the links are set. Whatever depends on
        // the catalogue or on telling the player can therefore happen only after SetLinks().
        auto& manager = game->engine().create_object("Player").add_component<PlayerDataManager>();
        auto fake = std::make_unique<FakeLinks>();
        fake->songs = std::move(songs);
        // The manager takes ownership below, and links stays as a bare pointer for the test to
        // look through. It must not be used after game is reset until Manager() has run again, and
        // with two managers it points at the newer one's fake.
        links = fake.get();
        manager.SetLinks(std::move(fake));
        return manager;
    }

    // Gives copies of the fields of the matching lines, in the order they were traced. The trace
    // belongs to the current engine's device, so a restart begins an empty one.
    std::vector<nlohmann::ordered_json> Traced(std::string_view event) {
        std::vector<nlohmann::ordered_json> found;
        for (const auto& line : game->device().trace_lines())
            if (line.event == event) found.push_back(line.fields);
        return found;
    }

    // Declared before game, so it is destroyed after it.
    fs::path folder = tapline::testing::make_temp_folder("player");
    std::unique_ptr<TestEngine> game;
    FakeLinks* links = nullptr;
};

TEST_F(PlayerData, FreshInstallComesBackAfterBackgroundAndRestart) {
    PlayerDataManager& first = Manager();
    EXPECT_EQ(first.GetJewel(), 20);
    EXPECT_FLOAT_EQ(first.GetSoundDelay(), 0.2f);
    EXPECT_TRUE(first.IsFirstPlay());
    EXPECT_FALSE(first.IsSyncRhythmComplete());
    EXPECT_EQ(first.GetTotalPlayCount(), 0);

    first.UseJewel(5);
    first.SetSoundDelay(0.35f);
    first.AddTotalPlayCount();
    first.AddSessionPlayCount();
    EXPECT_TRUE(Traced("save").empty()) << "changes stay in memory until a save point";
    // The event is only queued here; the save happens in the step that follows.
    game->engine().queue_application_event(platform::ApplicationEvent::Background);
    game->step();
    EXPECT_EQ(Traced("save").size(), 1u);
    game->engine().queue_application_event(platform::ApplicationEvent::Foreground);
    game->step();
    EXPECT_EQ(Traced("save").size(), 1u) << "coming back writes nothing";
    EXPECT_TRUE(first.IsFirstPlay()) << "the whole first run stays the first play";

    Restart();
    PlayerDataManager& again = Manager();
    // The flag turns false through the reload: the record that was saved during the first run is
    // read back as that of a returning player.
    EXPECT_FALSE(again.IsFirstPlay());
    EXPECT_EQ(again.GetJewel(), 15);
    EXPECT_FLOAT_EQ(again.GetSoundDelay(), 0.35f);
    // Nothing here completed the sync by name; setting a delay of one's own in the first run is
    // what counts as having done it.
    EXPECT_TRUE(again.IsSyncRhythmComplete());
    EXPECT_EQ(again.GetTotalPlayCount(), 1);
    EXPECT_EQ(again.GetSessionPlayCount(), 0) << "the session count is never stored";
}

TEST_F(PlayerData, QuitSavesAndEverySaveGoesToDisk) {
    Manager().GainJewel(3, {0.5f, 0.5f}, 0);
    game->engine().quit();
    game->step();
    EXPECT_EQ(Traced("save").size(), 1u);
    // A second store object opened on the folder reads the file itself, so values that are only in
    // the engine's memory cannot pass the test.
    platform::Preferences onDisk(folder);
    auto record = user_data_from_text(onDisk.get_string("UserData"), "disk");
    ASSERT_TRUE(record) << record.error().message;
    EXPECT_EQ(record->jewel, 23);
}

TEST_F(PlayerData, StoredFormHasTheFieldsInOrderWithEnumerationsAsNumbers) {
    // One song in the catalogue gives the record exactly one entry in songUserData, even before
    // that song is touched.
    PlayerDataManager& manager = Manager({kFree});
    manager.AddTutorialCompleteNote(NoteType::Note_Slide_Left);
    manager.AddTutorialCompleteNote(NoteType::Note_Touch);
    manager.GetSongUserData(0).bestRankList = {GameRank::S, GameRank::F};
    manager.GetSongUserData(0).bestScore = 9100;
    // Ranks and notes appear as their numbers: S is 4, F is 0, Note_Slide_Left is 2 and Note_Touch
    // is 0, with the notes in the order they were added. The delay must print as 0.2 and not with
    // the extra digits of a float widened to a double. Optional keys such as mySongUserData are
    // left out while they are empty.
    const std::string expected =
        R"({"jewel":20,"soundDelay":0.2,"isFirstPlay":true,"isSyncComplete":false,)"
        R"("isShowedRateUsPopup":false,"totalPlayCount":0,"tutorialCompleteNoteList":[2,0],)"
        R"("songUserData":[{"bestScore":9100,"bestRankList":[4,0],"clearCount":0,)"
        R"("isFavorite":false,"isOpened":false,"unlockPoint":0}]})";
    EXPECT_EQ(manager.StoredRecordJson().dump(), expected);
    manager.SaveUserData();
    EXPECT_EQ(Store().get_string("UserData"), expected);

    // The player's own songs, by their ids, after the rest; read back as written.
    manager.userData.mySongUserData["a1b2c3d4"].bestScore = 700;
    const std::string mine = manager.StoredRecordJson().dump();
    // The text before the closing brace must be unchanged, so the comparison starts at the place
    // where that brace stood: the last character of expected gives way to a comma and the new key.
    EXPECT_EQ(mine.substr(expected.size() - 1),
              R"(,"mySongUserData":{"a1b2c3d4":{"bestScore":700,"bestRankList":[],"clearCount":0,)"
              R"("isFavorite":false,"isOpened":false,"unlockPoint":0}}})");
    auto read = user_data_from_text(mine, "record");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->mySongUserData, manager.userData.mySongUserData);
    // Emptying the map takes its key out of the stored form again, so the same offset into
    // expected works for the online fields below.
    manager.userData.mySongUserData.clear();

    // A player who went online: the name and the server last; never the device's key.
    manager.userData.onlineName = "alice";
    manager.userData.onlineServer = "http://127.0.0.1:8765";
    EXPECT_EQ(manager.StoredRecordJson().dump().substr(expected.size() - 1),
              R"(,"onlineName":"alice","onlineServer":"http://127.0.0.1:8765"})");
    read = user_data_from_text(manager.StoredRecordJson().dump(), "record");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->onlineServer, "http://127.0.0.1:8765");
    manager.userData.onlineName = manager.userData.onlineServer = "";

    // A delay that is not a number would be written as null and make the record unreadable.
    manager.SetSoundDelay(NAN);
    EXPECT_FLOAT_EQ(manager.GetSoundDelay(), 0.2f) << "refused";
    // Written straight to the field, past the check in SetSoundDelay(), to show that the stored
    // form guards itself and puts the default in place of infinity.
    manager.userData.soundDelay = INFINITY;
    EXPECT_EQ(manager.StoredRecordJson()["soundDelay"], 0.2);
}

TEST_F(PlayerData, StoredTextWithoutSomeKeysLoadsThemAtNewRecordValues) {
    struct Case {
        const char* text;
        int jewel;
        bool rateUsShown;
        int firstSongScore; // -1: no song records
    };
    const Case cases[] = {
        {R"({})", 20, false, -1},
        {R"({"jewel":3})", 3, false, -1},
        {R"({"jewel":3,"aKeyOfALaterVersion":[1]})", 3, false, -1},
        {R"({"isShowedRateUsPopup":true,"songUserData":[{"bestScore":5}]})", 20, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Restart();
        // Set after the restart and before the manager, which reads it on creation. Each case
        // overwrites the text of the one before, so the folder need not be emptied.
        Store().set_string("UserData", c.text);
        PlayerDataManager& manager = Manager();
        // Even an empty object counts as a stored record, so the player is not new, although every
        // field holds a new record's value.
        EXPECT_FALSE(manager.IsFirstPlay());
        EXPECT_EQ(manager.GetJewel(), c.jewel);
        EXPECT_FLOAT_EQ(manager.GetSoundDelay(), 0.2f);
        EXPECT_EQ(manager.GetShowedRateUsPopup(), c.rateUsShown);
        // Asking for song 0 adds a record when there is none, so the cases without songs skip it.
        if (c.firstSongScore >= 0) {
            SongUserData& song = manager.GetSongUserData(0);
            EXPECT_EQ(song.bestScore, c.firstSongScore);
            EXPECT_TRUE(song.bestRankList.empty());
            EXPECT_FALSE(song.isOpened);
        }
    }
}

TEST_F(PlayerData, EmptyStoredTextIsANewRecordWithoutComplaint) {
    Store().set_string("UserData", "");
    ::testing::internal::CaptureStderr();
    PlayerDataManager& manager = Manager();
    // Loading happens inside Manager(), so the capture has to enclose that call to catch a
    // warning.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(manager.IsFirstPlay());
    EXPECT_FALSE(Store().has_key("UserData.corrupt"));
}

TEST_F(PlayerData, UnreadableStoredTextIsKeptBesideANewRecord) {
    const char* texts[] = {
        R"({"jewel":1234,"soundDel)", // cut short
        "null",                       // JSON, but no object
        "[1, 2]",                     //
        "   ",                        // nothing but blanks
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Starting from an empty folder removes the text kept for the case before; otherwise this
        // one would be kept under a numbered key and not under "UserData.corrupt".
        fs::remove_all(folder);
        Restart();
        Store().set_string("UserData", text);
        ::testing::internal::CaptureStderr();
        PlayerDataManager& manager = Manager();
        std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(warning.find("warning: the stored player record cannot be read"),
                  std::string::npos);
        EXPECT_NE(warning.find("\"UserData.corrupt\""), std::string::npos) << warning;
        EXPECT_TRUE(manager.IsFirstPlay()) << "a new record";
        EXPECT_EQ(manager.GetJewel(), 20);
        // The fake links arrive after the load has already met the problem, so the message to the
        // player waits for a frame.
        game->step();
        EXPECT_EQ(links->readProblems, std::vector<RecordReadProblem>{RecordReadProblem::NewRecord})
            << "the player is told too";

        manager.GainJewel(1, {}, 0);
        manager.SaveUserData();
        Restart();
        EXPECT_EQ(Store().get_string("UserData.corrupt"), text) << "the old text survives the save";
        // The new record's 20 and the one jewel gained, so the new record was saved normally
        // beside the kept text.
        EXPECT_EQ(Manager().GetJewel(), 21);
    }
}

// Numbers out of range are clamped where a limit makes sense, other bad values take the new
// record's value, and the fields around them are read as usual. The whole original text is kept as
// well, because the next save writes only the repaired values.
TEST_F(PlayerData, AFieldThatCannotBeReadFallsBackAloneAndTheTextIsKept) {
    struct Case {
        const char* text;
        const char* field; // named in the warning
        std::function<void(const UserData&)> check;
    };
    const Case cases[] = {
        {R"({"jewel":1e10,"totalPlayCount":5})", "jewel",
         [](const UserData& r) {
             // 1e10 is a readable number that is too large for an int, so it stops at the limit.
             // It does not fall back to 20, as a value that is no number does below.
             EXPECT_EQ(r.jewel, INT_MAX);
             EXPECT_EQ(r.totalPlayCount, 5);
         }},
        {R"({"jewel":3000000000})", "jewel",
         [](const UserData& r) { EXPECT_EQ(r.jewel, INT_MAX); }},
        {R"({"jewel":-7,"totalPlayCount":-1e300})", "totalPlayCount",
         [](const UserData& r) {
             // Counts have 0 as their lower limit, so both a small negative number and a huge one
             // end there.
             EXPECT_EQ(r.jewel, 0);
             EXPECT_EQ(r.totalPlayCount, 0);
         }},
        {R"({"jewel":"many","totalPlayCount":4,"isShowedRateUsPopup":true})", "jewel",
         [](const UserData& r) {
             EXPECT_EQ(r.jewel, 20);
             EXPECT_EQ(r.totalPlayCount, 4);
             EXPECT_TRUE(r.isShowedRateUsPopup);
         }},
        {R"({"soundDelay":1e300,"isSyncComplete":true})", "soundDelay",
         [](const UserData& r) {
             // Too large for a float, and unlike the jewel count the delay is not clamped: it
             // returns to its default.
             EXPECT_FLOAT_EQ(r.soundDelay, 0.2f);
             EXPECT_TRUE(r.isSyncComplete);
         }},
        {R"({"tutorialCompleteNoteList":[0,9,2,0,-1,"x",4]})", "tutorialCompleteNoteList[1]",
         [](const UserData& r) {
             // Of 0, 9, 2, 0, -1, "x" and 4, the unknown numbers 9 and -1, the text and the second
             // 0 are dropped. The order of the rest is kept, and unlike in a rank list the gaps
             // close, since a position means nothing here.
             EXPECT_EQ(r.tutorialCompleteNoteList,
                       (std::vector<NoteType>{NoteType::Note_Touch, NoteType::Note_Slide_Left,
                                              NoteType::Note_Slide_Both}));
         }},
        {R"({"jewel":9,"songUserData":[{"bestRankList":[4,7,3],"clearCount":1e20,"bestScore":2.5},)"
         R"(5,{"isFavorite":"yes","unlockPoint":3}]})",
         "songUserData[0].bestRankList[1]",
         [](const UserData& r) {
             // SongUserData() is called on a copy because r is const, and 0 asks for no growth.
             // Plain auto copies the songs out before that temporary record is destroyed; a
             // reference here would dangle.
             auto songs = UserData(r).SongUserData(0);
             ASSERT_EQ(songs.size(), 3u) << "songs keep their positions";
             // The place in this list is the track number, so the unknown rank 7 becomes F and is
             // not removed. Dropping it would move track 2's A to track 1.
             EXPECT_EQ(songs[0].bestRankList,
                       (std::vector<GameRank>{GameRank::S, GameRank::F, GameRank::A}))
                 << "later tracks keep their places";
             EXPECT_EQ(songs[0].clearCount, INT_MAX);
             // A fraction is cut off, so 2.5 reads as 2.
             EXPECT_EQ(songs[0].bestScore, 2);
             // The bare 5 is no song record, yet it leaves a default one behind; without it the
             // third song's data would move to the second song.
             EXPECT_EQ(songs[1], SongUserData{});
             EXPECT_FALSE(songs[2].isFavorite);
             EXPECT_EQ(songs[2].unlockPoint, 3);
             EXPECT_EQ(r.jewel, 9);
         }},
        // An online name or address that the player could not have typed turns online off.
        {R"({"onlineName":"a b","onlineServer":"http://127.0.0.1:8765"})", "onlineName",
         [](const UserData& r) {
             EXPECT_EQ(r.onlineName, "");
             EXPECT_EQ(r.onlineServer, "http://127.0.0.1:8765");
         }},
        {R"({"onlineName":"alice","onlineServer":"file:///etc"})", "onlineServer",
         [](const UserData& r) {
             EXPECT_EQ(r.onlineName, "alice");
             EXPECT_EQ(r.onlineServer, "");
         }},
        {R"({"onlineServer":7})", "onlineServer",
         [](const UserData& r) { EXPECT_EQ(r.onlineServer, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fs::remove_all(folder);
        Restart();
        Store().set_string("UserData", c.text);
        ::testing::internal::CaptureStderr();
        PlayerDataManager& manager = Manager();
        std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(warning.find("the stored player record has faults"), std::string::npos)
            << warning;
        // The colon ties the match to a reported field, so the name turning up elsewhere in the
        // warning is not enough.
        EXPECT_NE(warning.find(std::string(c.field) + ":"), std::string::npos) << warning;
        EXPECT_FALSE(manager.IsFirstPlay()) << "a record was read";
        c.check(manager.userData);
        EXPECT_EQ(Store().get_string("UserData.corrupt"), c.text);

        // What is saved is sound: the next run reads it without a word.
        const UserData loaded = manager.userData;
        manager.SaveUserData();
        Restart();
        ::testing::internal::CaptureStderr();
        PlayerDataManager& again = Manager();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        // Comparing whole records shows that the clamped and replaced values are stored as they
        // were loaded, and that a second load changes nothing more.
        EXPECT_EQ(again.userData, loaded);
        EXPECT_EQ(Store().get_string("UserData.corrupt"), c.text) << "kept across the save";
    }
}

TEST_F(PlayerData, AStoredValueThatIsNotTextIsReadOrKeptToo) {
    // A hand-edited store may hold the record as an object instead of text.
    game.reset();
    // No engine is running while the file is written, so none can hold older contents of it. The
    // temporary stream closes at the end of this statement, before Start() opens the store.
    std::ofstream(folder / "preferences.json") << R"({"UserData": {"jewel": 77}})";
    Start();
    EXPECT_EQ(Manager().GetJewel(), 77);

    Restart();
    game.reset();
    std::ofstream(folder / "preferences.json") << R"({"UserData": {"jewel": "many"}})";
    Start();
    ::testing::internal::CaptureStderr();
    PlayerDataManager& manager = Manager();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(manager.GetJewel(), 20);
    // The object is kept as compact JSON text, so the space after the colon in the file is gone.
    EXPECT_EQ(Store().get_string("UserData.corrupt"), R"({"jewel":"many"})");
    // This save puts the kept text on disk. The next unreadable value then finds
    // "UserData.corrupt" taken and goes to "UserData.corrupt.2".
    manager.SaveUserData();

    Restart();
    Store().set_int("UserData", 5);
    ::testing::internal::CaptureStderr();
    Manager();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Store().get_string("UserData.corrupt.2"), "5");
}

// A record that does not read at all (one number no double holds is enough) gives way to the
// record of the previous good store: the player keeps their progress, the text is kept, they
// are told in the game, and the next save does not lose it.
TEST_F(PlayerData, AnUnreadableRecordGivesWayToThePreviousGoodCopyAndThePlayerIsTold) {
    // Brackets that match but nest 100000 deep. The value is well formed, yet it has to be handled
    // as unreadable like the others, without bringing the program down.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& bad :
         {std::string("1e400"), std::string("-1e400"), std::string("NaN"), deep}) {
        // Shortened because the nested value is 200000 characters long.
        SCOPED_TRACE(bad.substr(0, 8));
        fs::remove_all(folder);
        Restart();
        ::testing::internal::CaptureStderr();
        PlayerDataManager& manager = Manager();
        manager.GainJewel(10, {}, 0);
        manager.AddTotalPlayCount();
        manager.SaveUserData();
        std::string text = Store().get_string("UserData");
        game.reset();
        // The record holds 20 + 10 = 30 jewels, so the text searched for is 10 characters long,
        // the same count that replace() takes out. Only that value changes; the rest of the record
        // stays as saved.
        const std::string broken = text.replace(text.find("\"jewel\":30"), 10, "\"jewel\":" + bad);
        {
            // Saving through a store of its own moves the good file into the place of the previous
            // copy and makes the broken one current. The block closes this store before the engine
            // opens the folder.
            platform::Preferences store(folder); // the good store becomes the previous one
            store.set_string("UserData", broken);
            ASSERT_TRUE(store.save());
        }
        Start();
        PlayerDataManager& again = Manager();
        std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(warning.find("the record of the previous good store is used"), std::string::npos)
            << warning;
        EXPECT_EQ(again.GetJewel(), 30);
        // The play count is readable in the broken text too, but the jewels show that the previous
        // copy was used as a whole.
        EXPECT_EQ(again.GetTotalPlayCount(), 1);
        EXPECT_FALSE(again.IsFirstPlay());
        game->step();
        EXPECT_EQ(links->readProblems,
                  std::vector<RecordReadProblem>{RecordReadProblem::PreviousCopy});
        game->step();
        EXPECT_EQ(links->readProblems.size(), 1u) << "told once";

        again.SaveUserData();
        Restart();
        // After the save the current record must be the rescued one, so this run no longer depends
        // on the previous copy.
        EXPECT_EQ(Manager().GetJewel(), 30) << "the progress survives the save";
        EXPECT_EQ(Store().get_string("UserData.corrupt"), broken);
    }
}

// With no earlier copy to fall back on, values no double holds, or bare words, cost their own
// fields only: the rest of the record is used.
TEST_F(PlayerData, WithoutAnEarlierCopyAnUnreadableValueCostsOnlyItsField) {
    for (const char* bad : {"1e400", "-1e400", "NaN", "Infinity"}) {
        SCOPED_TRACE(bad);
        fs::remove_all(folder);
        Restart();
        const std::string text = std::string(R"({"jewel":)") + bad +
                                 R"(,"totalPlayCount":3,"songUserData":[{"bestScore":900}]})";
        // The text is only set in the running store and the folder was just emptied, so there is
        // no previous good file to turn to.
        Store().set_string("UserData", text);
        ::testing::internal::CaptureStderr();
        PlayerDataManager& manager = Manager();
        std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(warning.find("the fields that read are used"), std::string::npos) << warning;
        // Unlike 1e10, which is clamped to INT_MAX, these values cannot be read as a number at
        // all, so the field takes the default of 20.
        EXPECT_EQ(manager.GetJewel(), 20) << "the new record's value";
        EXPECT_EQ(manager.GetTotalPlayCount(), 3);
        EXPECT_EQ(manager.GetSongUserData(0).bestScore, 900);
        EXPECT_FALSE(manager.IsFirstPlay());
        game->step();
        EXPECT_EQ(links->readProblems, std::vector<RecordReadProblem>{RecordReadProblem::Partly});
        EXPECT_EQ(Store().get_string("UserData.corrupt"), text);
    }
}

TEST_F(PlayerData, AnEarlierCopyOfUnreadableTextIsNeverReplaced) {
    ::testing::internal::CaptureStderr();
    Store().set_string("UserData", "first {");
    // The save stores the kept first text together with a new record, so the later runs find the
    // first key in use.
    Manager().SaveUserData();
    Restart();
    Store().set_string("UserData", "second {");
    Manager(); // killed before any save point: the next run meets the same text again
    Restart();
    // Set again because the run before ended without a save and its text was never written to the
    // file.
    Store().set_string("UserData", "second {");
    Manager().SaveUserData();
    ::testing::internal::GetCapturedStderr();
    Restart();
    EXPECT_EQ(Store().get_string("UserData.corrupt"), "first {");
    EXPECT_EQ(Store().get_string("UserData.corrupt.2"), "second {");
    EXPECT_FALSE(Store().has_key("UserData.corrupt.3")) << "the same text is kept once";
}

TEST_F(PlayerData, AStoreFileThatDoesNotParseGivesWayToThePreviousGoodOne) {
    for (const char* bad : {R"({"UserData": "{\"jewel)", // cut short
                            R"({"UserData": 1e400})"}) { // a number no double holds
        SCOPED_TRACE(bad);
        fs::remove_all(folder);
        Restart();
        PlayerDataManager& manager = Manager();
        manager.GainJewel(10, {}, 0);
        manager.SaveUserData();
        // The first save holds 30 jewels and this second one will hold 40. Breaking the current
        // file loses the 40 and leaves the 30 in the previous copy.
        manager.GainJewel(10, {}, 0);
        manager.SaveUserData();
        game.reset();
        std::ofstream(folder / "preferences.json", std::ios::trunc) << bad;
        Start();
        ::testing::internal::CaptureStderr();
        // The capture began after Start(), so the warning is expected when the manager first reads
        // the store, not when the engine is created.
        EXPECT_EQ(Manager().GetJewel(), 30) << "the save before the last one";
        std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(warning.find("preferences.json"), std::string::npos) << warning;
        EXPECT_TRUE(fs::exists(folder / "preferences.json.bad"));
    }
}

TEST_F(PlayerData, SpendingAndGainingRaiseTheEventOnceAndShowTheBalance) {
    PlayerDataManager& manager = Manager();
    std::vector<int> seen;
    // The handler stays connected as long as this object holds it. Ignoring the return value would
    // end the subscription before the first change.
    auto subscription =
        manager.jewelChangeEvent.subscribe([&](int jewel) { seen.push_back(jewel); });

    manager.UseJewel(5);
    EXPECT_EQ(manager.GetJewel(), 15);
    EXPECT_EQ(seen, std::vector<int>{15});
    EXPECT_EQ(links->texts, std::vector<int>{15}) << "spending sets the counter at once";
    EXPECT_TRUE(links->effects.empty());

    manager.GainJewel(20, {0.5f, 0.5f}, 0);
    EXPECT_EQ(seen, (std::vector<int>{15, 35}));
    EXPECT_EQ(links->texts.size(), 1u) << "a gain leaves the counter to the flying jewels";
    // Asserted, not just expected, since the lines below index into the list.
    ASSERT_EQ(links->effects.size(), 1u);
    EXPECT_EQ(links->effects[0].jewelCount, 20);
    EXPECT_EQ(links->effects[0].startPos, (platform::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(links->effects[0].delay, 0);

    auto traced = Traced("jewel");
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0]["balance"], 15);
    EXPECT_EQ(traced[1]["balance"], 35);

    subscription.reset();
    manager.GainJewel(1, {}, 0);
    EXPECT_EQ(seen.size(), 2u) << "an unsubscribed handler is not called";
}

TEST_F(PlayerData, TheBalanceSaturatesInsteadOfWrapping) {
    enum Op { Gain, Use };
    struct Case {
        int balance;
        Op op;
        int amount;
        int expected;
    };
    // Three cases would leave the range of int by their sums and stop at the limit, and 0 -
    // INT_MIN, which is one more than INT_MAX, does too. The others fit exactly: -1 - INT_MAX is
    // INT_MIN itself, and using -50 adds 50.
    const Case cases[] = {
        {INT_MAX - 5, Gain, 10, INT_MAX},
        {INT_MAX, Gain, INT_MAX, INT_MAX},
        {INT_MIN + 5, Use, 10, INT_MIN},
        {0, Use, INT_MIN, INT_MAX},
        {-1, Use, INT_MAX, INT_MIN},
        {10, Gain, INT_MIN, INT_MIN + 10},
        {100, Use, -50, 150},
    };
    PlayerDataManager& manager = Manager();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.balance << (c.op == Gain ? " + " : " - ") << c.amount);
        // Set directly, since these balances could not be reached by ordinary gains from 20. Each
        // case thus starts on its own, whatever the one before left.
        manager.userData.jewel = c.balance;
        if (c.op == Gain)
            manager.GainJewel(c.amount, {}, 0);
        else
            manager.UseJewel(c.amount);
        EXPECT_EQ(manager.GetJewel(), c.expected);
    }
}

TEST_F(PlayerData, SongRecordsGrowToTheCatalogueAndKeepTheirPositions) {
    nlohmann::ordered_json stored = {{"songUserData", nlohmann::ordered_json::array()}};
    for (int i = 0; i < 10; ++i)
        stored["songUserData"].push_back({{"bestScore", 100 + i}, {"isFavorite", true}});
    Store().set_string("UserData", stored.dump());
    PlayerDataManager& manager = Manager(std::vector<SongUnlockRule>(12, kFree));
    // Grown as soon as the catalogue is known, at start-up, not in the middle of a lobby frame.
    EXPECT_EQ(manager.StoredRecordJson()["songUserData"].size(), 12u);

    EXPECT_EQ(manager.GetSongUserData(9).bestScore, 109);
    // Reading a song that already has a record adds nothing.
    EXPECT_EQ(manager.StoredRecordJson()["songUserData"].size(), 12u);
    EXPECT_EQ(manager.GetSongUserData(10), SongUserData{});
    EXPECT_EQ(manager.GetSongUserData(11), SongUserData{});

    // Ids come from the catalogue; one past it still keeps a record of its own by position,
    // and an id below 0 changes nothing that is stored.
    manager.GetSongUserData(13).clearCount = 2;
    EXPECT_EQ(manager.GetSongUserData(13).clearCount, 2);
    // Asking for id 13 grew the list to 14 entries, so the skipped position 12 exists too, with
    // default values.
    EXPECT_EQ(manager.GetSongUserData(12), SongUserData{});
    ::testing::internal::CaptureStderr();
    // The write lands in a record that is not part of the list, and the next call hands out a
    // clean one, so the 5 is gone. The capture around it only keeps the expected complaint out of
    // the test's output.
    manager.GetSongUserData(-1).clearCount = 5;
    EXPECT_EQ(manager.GetSongUserData(-1).clearCount, 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(manager.StoredRecordJson()["songUserData"].size(), 14u);
}

TEST_F(PlayerData, UnlockRules) {
    // id: 0 free, 1 ad song of 3 points, 2 jewel song of price 0, 3 jewel song of price 5
    PlayerDataManager& manager = Manager({kFree, ad(3), jewel(0), jewel(5)});

    EXPECT_TRUE(manager.IsSongUnlock(0));
    EXPECT_TRUE(manager.GetSongUserData(0).isOpened) << "the first test opens a free song";

    manager.CollectSongUnlockPoint(1, 1);
    manager.CollectSongUnlockPoint(1, 1);
    EXPECT_FALSE(manager.IsSongUnlock(1));
    manager.CollectSongUnlockPoint(1, 1);
    EXPECT_TRUE(manager.IsSongUnlock(1));

    EXPECT_TRUE(manager.IsSongUnlock(2)) << "nothing to pay";

    manager.CollectSongUnlockPoint(3, 4);
    // Four points of five: evaluating the state by hand must not open the song early.
    manager.ChangeSongUnlockState(3);
    EXPECT_FALSE(manager.GetSongUserData(3).isOpened);
    EXPECT_FALSE(manager.IsSongUnlock(3));
    manager.CollectSongUnlockPoint(3, 1);
    EXPECT_TRUE(manager.GetSongUserData(3).isOpened) << "collecting re-evaluates the state";

    EXPECT_FALSE(manager.IsSongUnlock(4)) << "a song the catalogue does not know stays locked";

    // Opened is for good, even if a later catalogue asks more.
    links->songs = {ad(10), ad(10), ad(10), ad(10)};
    for (int id = 0; id < 4; ++id) {
        manager.ChangeSongUnlockState(id);
        EXPECT_TRUE(manager.IsSongUnlock(id)) << id;
    }
    manager.SaveUserData();
    Restart();
    // The new catalogue has just one song, so song 1 lies outside it and still keeps its opened
    // state.
    EXPECT_TRUE(Manager({ad(10)}).GetSongUserData(1).isOpened) << "stored at the save point";
}

TEST_F(PlayerData, TutorialNotesAreKeptOnce) {
    PlayerDataManager& manager = Manager();
    EXPECT_FALSE(manager.IsTutorialCompleteNote(NoteType::Note_Touch_Long));
    manager.AddTutorialCompleteNote(NoteType::Note_Touch_Long);
    manager.AddTutorialCompleteNote(NoteType::Note_Touch_Long);
    EXPECT_TRUE(manager.IsTutorialCompleteNote(NoteType::Note_Touch_Long));
    EXPECT_FALSE(manager.IsTutorialCompleteNote(NoteType::Note_Touch));
    EXPECT_EQ(manager.userData.tutorialCompleteNoteList.size(), 1u);
}

TEST_F(PlayerData, RankCountReadsTrackZeroOfSongsWithAResult) {
    PlayerDataManager& manager = Manager(std::vector<SongUnlockRule>(5, kFree));
    manager.GetSongUserData(0).bestRankList = {GameRank::S};
    manager.GetSongUserData(2).bestRankList = {GameRank::F, GameRank::S};
    manager.GetSongUserData(4).bestRankList = {GameRank::S, GameRank::A}; // the last song
    // Songs 0 and 4 count. Song 2 also has an S, but on track 1, which is not looked at.
    EXPECT_EQ(manager.RankCount(GameRank::S), 2);
    EXPECT_EQ(manager.RankCount(GameRank::F), 1) << "songs without a result are not F";
    // The only A is on track 1 of song 4.
    EXPECT_EQ(manager.RankCount(GameRank::A), 0);
}

TEST_F(PlayerData, ASecondManagerNeverWritesTheStore) {
    PlayerDataManager& first = Manager();
    PlayerDataManager& second = Manager();
    // The first manager created registers itself as the instance, and a later one does not take
    // its place.
    EXPECT_EQ(&PlayerDataManager::Instance(), &first);
    second.GainJewel(100, {}, 0);
    second.SaveUserData();
    EXPECT_TRUE(Traced("save").empty());
    EXPECT_FALSE(Store().has_key("UserData"));

    game->engine().queue_application_event(platform::ApplicationEvent::Background);
    game->step();
    EXPECT_EQ(Traced("save").size(), 1u) << "only the registered one saves";
    Restart();
    // The 100 jewels of the second manager were never stored; what comes back is the first one's
    // untouched balance.
    EXPECT_EQ(Manager().GetJewel(), 20);
}

TEST_F(PlayerData, VersionIsComparedWithTheRunningApplication) {
    // ConfigData is global and outlives this test, so the old number is put back at the end. Only
    // EXPECT checks stand between, as a failing ASSERT would return early and leave the changed
    // number to the tests after it.
    const int running = GlobalSetting::ConfigData.AppVersionNumber;
    GlobalSetting::ConfigData.AppVersionNumber = 100203;
    PlayerDataManager& manager = Manager();
    EXPECT_TRUE(manager.IsEqualCurrentVersion(100203));
    EXPECT_FALSE(manager.IsEqualCurrentVersion(100202));
    GlobalSetting::ConfigData.AppVersionNumber = running;
}

} // namespace

// While a replay is watched the game plays on a copy: a quit in the middle stores the player's
// own record, and putting it back shows the player's balance again.
TEST_F(PlayerData, ARecordKeptAsideIsWhatTheSavePointsWriteAndComesBack) {
    PlayerDataManager& manager = Manager();
    manager.GainJewel(10, {0.5f, 0.5f}, 0);
    manager.KeepRecordAside();
    // From here userData is the copy in play, and these changes stand for what a replay does to
    // it.
    manager.userData.jewel = 0;
    manager.userData.totalPlayCount = 40;
    manager.sessionPlayCount = 7;
    game->engine().quit();
    game->step();
    platform::Preferences onDisk(folder);
    auto record = user_data_from_text(onDisk.get_string("UserData"), "disk");
    ASSERT_TRUE(record) << record.error().message;
    EXPECT_EQ(record->jewel, 30);
    // The copy's 40 must not reach the disk, even though quitting is an ordinary save point.
    EXPECT_EQ(record->totalPlayCount, 0);
    manager.PutRecordBack();
    EXPECT_FALSE(manager.IsRecordKeptAside());
    EXPECT_EQ(manager.GetJewel(), 30);
    // The session count is set aside with the record, so the 7 from the replay is undone as well.
    EXPECT_EQ(manager.GetSessionPlayCount(), 0);
    // Putting the record back also sets the counter on screen, which would otherwise go on showing
    // the copy's balance.
    EXPECT_EQ(links->texts.back(), 30);
}

TEST_F(PlayerData, ANewPlayersDelayStartsAtTheDevicesLatencyAndAPlayersOwnIsKept) {
    // A new player who has not set a delay takes the device's, once, and keeps it stored: to
    // the nearest step and half a step more, where the music's start is never in doubt.
    PlayerDataManager& fresh = Manager();
    // With a step of 0.02, 0.0294 is 1.47 steps, which rounds to one: 0.02 plus half a step gives
    // 0.03.
    EXPECT_TRUE(fresh.OfferDeviceSoundDelay(0.0294, 0.02));
    EXPECT_FLOAT_EQ(fresh.GetSoundDelay(), 0.03f);
    EXPECT_FALSE(fresh.IsSyncRhythmComplete()) << "the player has still set nothing";
    // True means that the offer is settled, not that the delay changed. A second device value
    // would have given 0.51 here.
    EXPECT_TRUE(fresh.OfferDeviceSoundDelay(0.5, 0.02));
    EXPECT_FLOAT_EQ(fresh.GetSoundDelay(), 0.03f) << "taken once";
    game->engine().quit();
    game->step();
    Restart();
    PlayerDataManager& stored = Manager();
    // This would be 0.07 if it were taken: three steps of 0.02 and half a step.
    stored.OfferDeviceSoundDelay(0.064, 0.02);
    EXPECT_FLOAT_EQ(stored.GetSoundDelay(), 0.03f) << "a stored record keeps its delay";
}

TEST_F(PlayerData, ThePlayersOwnDelayAndAnOlderRecordsAreNeverReplacedByTheDevices) {
    PlayerDataManager& set = Manager();
    set.SetSoundDelay(0.31f);
    set.OfferDeviceSoundDelay(0.04, 0.02);
    EXPECT_FLOAT_EQ(set.GetSoundDelay(), 0.31f) << "set in the first run";

    // A record stored before the device's delay existed: it kept the default and no flag.
    Store().set_string("UserData", R"({"jewel":20,"soundDelay":0.2,"isSyncComplete":false})");
    ASSERT_TRUE(Store().save());
    Restart();
    PlayerDataManager& older = Manager();
    older.OfferDeviceSoundDelay(0.04, 0.02);
    // The delay equals the default and no sync is recorded, but the player has a stored record,
    // and that alone is enough to leave the value alone.
    EXPECT_FLOAT_EQ(older.GetSoundDelay(), 0.2f);

    // A replay's copy of the record is not the player's: the offer waits for the record.
    game.reset();
    // The stored record has to go, since only a new player can take the device's delay.
    fs::remove_all(folder);
    fs::create_directories(folder);
    Start();
    PlayerDataManager& watching = Manager();
    ASSERT_TRUE(watching.IsFirstPlay());
    watching.KeepRecordAside();
    // False tells the caller that the offer is still open and has to be made again once the
    // player's own record is back.
    EXPECT_FALSE(watching.OfferDeviceSoundDelay(0.04, 0.02));
    watching.PutRecordBack();
    EXPECT_TRUE(watching.OfferDeviceSoundDelay(0.0391, 0.02));
    // 0.0391 is nearest to two steps, 0.04, and half a step more makes 0.05, so the offer refused
    // earlier did not use up the single chance.
    EXPECT_FLOAT_EQ(watching.GetSoundDelay(), 0.05f);
}
