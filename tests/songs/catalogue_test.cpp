// The song catalogue and how a song gets its music: shipped, cached, or downloaded.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/audio/audio_clip.h"

#include "app/loading.h"
#include "localisation/localizing_string_manager.h"
#include "platform/local/cloud_storage.h"
#include "platform/resources.h"
#include "popups/popup_manager.h"
#include "popups/popup_warning.h"
#include "songs/content_download_manager.h"
#include "songs/game_data_manager.h"
#include "tests/support/game_app.h"
#include "tests/support/loopback_server.h"

using namespace platform;
using tapline::testing::GameApp;
using tapline::testing::LoopbackServer;

namespace {

SongSheet Sheet(std::vector<std::pair<std::string, std::string>> songs) {
    SongSheet sheet;
    for (auto& [name, version] : songs) {
        SongSheetData row;
        row.id = 99; // ignored: the position is the id
        row.name = name;
        row.updateversion = version;
        sheet.dataArray.push_back(row);
    }
    return sheet;
}

// Reads a sound generated by the build and dereferences the result unchecked, so the generated
// assets must exist before these tests run.
std::string OggBytes(const char* sound = "sfx_button") {
    auto file = std::filesystem::path(TAPLINE_BINARY_DIR) / "generated/Sounds" /
                (std::string(sound) + ".ogg");
    return *read_file(file);
}

// The whole game with a catalogue of one cloud song, its bucket on a loopback server.
class MusicDownload : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    // Kept apart from SetUp so that a test can start the game a second time over the same data
    // folder.
    void Start() {
        app = std::make_unique<GameApp>(ScreenSize{}, "en", data);
        ASSERT_TRUE(app->RunUntilScene("Lobby"));
        CurlStorageSettings settings;
        // A proxy configured on the machine would otherwise be asked for the loopback address and
        // could fail every download.
        settings.proxy = ProxyUse::Never;
        settings.low_speed_time = std::chrono::seconds(1);
        // The storage belongs to one engine, so each new GameApp needs it replaced again.
        app->engine().module<CloudStorageModule>().set_storage(
            std::make_unique<CurlCloudStorage>(app->engine(), settings));
        GameDataManager::Instance().SetSongData(Sheet({{"Let's Go Far", "1.0.0"}}));
        ContentDownloadManager::Instance().musicFolder = server.base();
        // Fetched after SetSongData because that call builds the list the pointer leads into. A
        // test that sets another catalogue has to fetch its songs again.
        song = GameDataManager::Instance().GetSong(0);
    }
    std::filesystem::path CacheFile(const std::string& name = "Let's Go Far") const {
        return data / "Music" / (name + ".ogg");
    }
    // Counts in the trace of the current GameApp, so the count begins at 0 again after a restart.
    // Downloads that fail later are counted too.
    std::size_t Starts() {
        std::size_t n = 0;
        for (const auto& e : app->Events("download"))
            if (e["op"] == "start") ++n;
        return n;
    }
    void TearDown() override {
        // The game goes first, so nothing is still using the folder when it is deleted. This also
        // works when SetUp failed before the game was built.
        app.reset();
        std::filesystem::remove_all(data);
    }

    std::filesystem::path data = tapline::testing::make_temp_folder("music");
    // Declared before the game and so destroyed after it, which keeps the address answering as
    // long as a download could be running.
    LoopbackServer server;
    std::unique_ptr<GameApp> app;
    SongData* song = nullptr;
};

} // namespace

TEST(Catalogue, RowsBecomeSongsInOrderWithVersionNumbers) {
    GameApp app;
    app.step();
    GameDataManager& data = GameDataManager::Instance();
    data.SetSongData(Sheet({{"a", "1.2.3"}, {"b", "2.0.0"}, {"c", "1.10.5"}}));
    ASSERT_EQ(data.songDataList.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(data.songDataList[i]->id, i);
    EXPECT_EQ(data.songDataList[2]->name, "c");
    // The version becomes major * 100000 + minor * 100 + patch. "1.2.3" gives 100000 + 200 + 3 =
    // 100203, and "1.10.5" gives 100000 + 1000 + 5 = 101005, so minor version 10 ranks above 2,
    // which comparing the text would get wrong.
    EXPECT_EQ(data.songDataList[0]->updateVersion, 100203);
    EXPECT_EQ(data.songDataList[1]->updateVersion, 200000);
    EXPECT_EQ(data.songDataList[2]->updateVersion, 101005);
    EXPECT_EQ(data.songDataList[1]->GetSongShowData(),
              LocalizingStringManager::Instance().GetLangValue("SongInfo_1"));
    EXPECT_EQ(data.GetRandomDownloadedMusic(), nullptr) << "nothing shipped or cached";
    EXPECT_FALSE(data.songDataList[0]->SetSongInfo()) << "no chart: not playable, no crash";
    // The error has to name the resource that was looked for, built from the song's name.
    EXPECT_NE(data.songDataList[0]->ChartError().find("Data/Note/a"), std::string::npos);
}

TEST_F(MusicDownload, DownloadsOnceCachesAndAnswersAtOnceAfterwards) {
    server.serve("/Music/Let's Go Far.ogg", OggBytes());
    AudioClipRef got;
    int calls = 0;
    EXPECT_FALSE(song->IsExistMusicFile());
    song->SetAudioClip([&](AudioClipRef clip) {
        got = clip;
        ++calls;
    });
    EXPECT_TRUE(Loading::Instance().loadingUI->object().active_self()) << "the overlay shows";
    EXPECT_EQ(Loading::Instance().loadingText->text(), "Downloading music...");
    app->step(3);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(got->name(), "Let's Go Far");
    EXPECT_TRUE(std::filesystem::exists(CacheFile()));
    // The .part name is used while bytes are arriving. It must be gone once the finished file has
    // its real name.
    EXPECT_FALSE(std::filesystem::exists(CacheFile().string() + ".part"));
    // No frame is stepped between this call and the check of the count, so the count reaches 2
    // only if the callback runs inside SetAudioClip. The clip is the one already handed out, not a
    // second load.
    song->SetAudioClip([&](AudioClipRef clip) {
        EXPECT_EQ(clip, got);
        ++calls;
    });
    EXPECT_EQ(calls, 2) << "answered before returning";
    EXPECT_EQ(Starts(), 1u);
}

TEST_F(MusicDownload, TwoRequestsDuringOneDownloadGiveOneDownloadAndTheLatestAnswer) {
    server.serve("/Music/Let's Go Far.ogg", OggBytes());
    int first = 0, second = 0;
    song->SetAudioClip([&](AudioClipRef) { ++first; });
    // Arrives before a frame has run, so it joins the download in progress. Its callback replaces
    // the first one, which is then never called.
    song->SetAudioClip([&](AudioClipRef) { ++second; });
    app->step(3);
    EXPECT_EQ(Starts(), 1u);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(MusicDownload, ACutDownloadLeavesNoFileAndWarns) {
    std::string bytes = OggBytes();
    // The body breaks off at half its length.
    server.drop("/Music/Let's Go Far.ogg", bytes, bytes.size() / 2);
    int calls = 0;
    song->SetAudioClip([&](AudioClipRef) { ++calls; });
    app->step(3);
    // A failed download does not run the callback; the warning popup is the only answer to the
    // tap.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(std::filesystem::exists(CacheFile()));
    EXPECT_FALSE(std::filesystem::exists(CacheFile().string() + ".part"));
    EXPECT_EQ(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupWarning);
    // The overlay outlasts the failure by some frames, so it is given time to go before the check.
    app->step(20);
    EXPECT_FALSE(Loading::Instance().loadingUI->object().active_self()) << "the overlay hid";
}

TEST_F(MusicDownload, ARestartFindsTheCachedSongWithoutTheNetwork) {
    server.serve("/Music/Let's Go Far.ogg", OggBytes());
    // A null callback is allowed: the song is still downloaded and cached, with nobody to tell.
    song->SetAudioClip(nullptr);
    app->step(3);
    ASSERT_TRUE(std::filesystem::exists(CacheFile()));
    // Assigning in Start alone would build the new game before destroying the old one, and both
    // would share the singletons.
    app.reset();
    Start();
    // Has to follow Start, which points the folder back at the loopback server.
    ContentDownloadManager::Instance().musicFolder = "http://127.0.0.1:9"; // nothing listens
    // The order of these three checks matters. The in-build answer is false until IsExistMusicFile
    // has found the cached file, and true from then on.
    EXPECT_FALSE(song->IsExistMusicFileInBuild());
    EXPECT_TRUE(song->IsExistMusicFile());
    EXPECT_TRUE(song->IsExistMusicFileInBuild());
    AudioClipRef got;
    song->SetAudioClip([&](AudioClipRef clip) { got = clip; });
    EXPECT_FALSE(got) << "loaded on a later frame";
    app->step(2);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->name(), "Let's Go Far");
    EXPECT_EQ(Starts(), 0u);
    // The cached song is the only one in the catalogue, so the random pick has a single possible
    // result.
    EXPECT_EQ(GameDataManager::Instance().GetRandomDownloadedMusic(), song);
}

TEST_F(MusicDownload, ABrokenBodyNeverEntersTheCacheAndTheNextTapDownloadsAgain) {
    const std::string good = OggBytes();
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> serve;
        std::uint64_t limit = 0; // 0: the setting's
    };
    const std::vector<Case> cases = {
        {"captive portal",
         [&](const std::string& path) {
             server.serve(path, "<!DOCTYPE html><html><body>Sign in</body></html>");
         }},
        {"cut without a length",
         [&](const std::string& path) {
             // Without a length the client cannot count the missing 200 bytes, so the loss has to
             // be found in the music data itself.
             server.serve_without_length(path, good.substr(0, good.size() - 200));
         }},
        {"length shorter than the body",
         [&](const std::string& path) { server.serve(path, good.substr(0, good.size() / 2)); }},
        {"junk over the limit", [&](const std::string& path) { server.serve(path, good); },
         good.size() - 1},
    };
    // Each case name serves as song name, server path and cache file name, so a file left by one
    // case cannot satisfy another.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Case& c : cases)
        rows.push_back({c.name, "1.0.0"});
    GameDataManager::Instance().SetSongData(Sheet(rows));
    ContentDownloadManager& downloads = ContentDownloadManager::Instance();
    const std::uint64_t setting = downloads.musicMaxBytes;
    // 64 << 20 is 67108864 bytes, or 64 MiB.
    EXPECT_EQ(setting, 64u << 20);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        SongData* broken = GameDataManager::Instance().GetSong(static_cast<int>(i));
        const std::string path = "/Music/" + std::string(c.name) + ".ogg";
        c.serve(path);
        // The last case sets the limit to one byte less than a good body, so even the smallest
        // excess must be refused.
        downloads.musicMaxBytes = c.limit ? c.limit : setting;
        int calls = 0;
        broken->SetAudioClip([&](AudioClipRef) { ++calls; });
        app->step(3);
        EXPECT_EQ(calls, 0);
        EXPECT_FALSE(std::filesystem::exists(CacheFile(c.name)));
        EXPECT_FALSE(std::filesystem::exists(CacheFile(c.name).string() + ".part"));
        EXPECT_EQ(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupWarning);
        // Clears the warning so that the next case's check cannot pass on this one.
        PopupManager::Instance().CloseAllPopup();

        server.serve(path, good);
        downloads.musicMaxBytes = setting;
        broken->SetAudioClip([&](AudioClipRef) { ++calls; });
        app->step(3);
        EXPECT_EQ(calls, 1) << "downloaded again, whole this time";
        EXPECT_TRUE(std::filesystem::exists(CacheFile(c.name)));
    }
    // Each case starts two downloads, the bad one and the repeat, which makes 8 for the four
    // cases.
    EXPECT_EQ(Starts(), 2 * cases.size());
}

TEST_F(MusicDownload, ACacheFileThatIsNotWholeMusicIsRemovedAndDownloadedAgain) {
    server.serve("/Music/Let's Go Far.ogg", OggBytes());
    // The cache folder need not exist yet, since nothing has been downloaded in this run.
    std::filesystem::create_directories(CacheFile().parent_path());
    std::ofstream(CacheFile()) << "<html>a page saved by an older version</html>";
    AudioClipRef got;
    song->SetAudioClip([&](AudioClipRef clip) { got = clip; });
    app->step(3);
    ASSERT_TRUE(got) << "the same tap downloads it";
    EXPECT_EQ(got->name(), "Let's Go Far");
    EXPECT_EQ(Starts(), 1u);
    ASSERT_EQ(app->Events("cache").size(), 1u);
    EXPECT_EQ(app->Events("cache")[0]["op"], "remove");
    EXPECT_NE(app->Events("cache")[0]["message"].get<std::string>().find("not an Ogg file"),
              std::string::npos);

    // Damaged inside, where only decoding looks: that tap fails, the next one downloads.
    GameDataManager::Instance().SetSongData(Sheet({{"Damaged", "1.0.0"}}));
    SongData* damaged = GameDataManager::Instance().GetSong(0);
    std::string bytes = OggBytes("sfx_gameover");
    // The first page starts at 0, so searching from 4 finds the second, and searching from 4 past
    // that finds the third.
    const std::size_t third_page = bytes.find("OggS", bytes.find("OggS", 4) + 4);
    ASSERT_NE(third_page, std::string::npos);
    // Flips a single bit. The length and the page markers stay as they were, so a check of the
    // file's outline still passes.
    bytes[third_page + 100] ^= 0x20;
    std::ofstream(CacheFile("Damaged"), std::ios::binary) << bytes;
    int calls = 0;
    damaged->SetAudioClip([&](AudioClipRef) { ++calls; });
    app->step(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupWarning);
    EXPECT_FALSE(std::filesystem::exists(CacheFile("Damaged")));
    // Still 1: the failed tap removed the damaged file but did not begin a download.
    EXPECT_EQ(Starts(), 1u);
    server.serve("/Music/Damaged.ogg", OggBytes("sfx_gameover"));
    damaged->SetAudioClip([&](AudioClipRef) { ++calls; });
    app->step(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Starts(), 2u);
}

// Music that arrives but cannot be written into the cache folder is no matter of the
// connection, and the player is not told it is.
TEST_F(MusicDownload, AFolderThatCannotBeWrittenIsNotCalledAConnectionProblem) {
    server.serve("/Music/Let's Go Far.ogg", OggBytes());
    std::filesystem::remove_all(data / "Music");
    // A plain file under the folder's name stops the folder from being created whatever rights the
    // user has, which permission bits would not do for root.
    std::ofstream(data / "Music") << "a file where the cache folder should be";
    song->SetAudioClip([](AudioClipRef) {});
    app->step(5);
    // The cast gives null both for no popup and for a popup of another type, so one assertion
    // covers the two.
    auto* warning = dynamic_cast<PopupWarning*>(PopupManager::Instance().GetCurrentPopup());
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->textWarning->text(),
              "The music could not be stored on this device. Writing to the device failed.");
}
