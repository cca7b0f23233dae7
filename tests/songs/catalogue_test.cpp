// The song catalogue and how a song gets its music: shipped, cached, or downloaded.

#include <gtest/gtest.h>

#include <fstream>

#include "app/loading.h"
#include "localisation/localizing_string_manager.h"
#include "platform/local/cloud_storage.h"
#include "platform/resources.h"
#include "popups/popup_manager.h"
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

std::string OggBytes() {
    auto file = std::filesystem::path(TAPLINE_BINARY_DIR) / "generated/Sounds/sfx_button.ogg";
    return *read_file(file);
}

// The whole game with a catalogue of one cloud song, its bucket on a loopback server.
class MusicDownload : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void Start() {
        app = std::make_unique<GameApp>(ScreenSize{}, "en", data);
        ASSERT_TRUE(app->RunUntilScene("Lobby"));
        CurlStorageSettings settings;
        settings.proxy = ProxyUse::Never;
        settings.low_speed_time = std::chrono::seconds(1);
        app->engine().module<CloudStorageModule>().set_storage(
            std::make_unique<CurlCloudStorage>(app->engine(), settings));
        GameDataManager::Instance().SetSongData(Sheet({{"Let's Go Far", "1.0.0"}}));
        ContentDownloadManager::Instance().musicFolder = server.base();
        song = GameDataManager::Instance().GetSong(0);
    }
    std::filesystem::path CacheFile() const { return data / "Music" / "Let's Go Far.ogg"; }
    std::size_t Starts() {
        std::size_t n = 0;
        for (const auto& e : app->Events("download"))
            if (e["op"] == "start") ++n;
        return n;
    }
    void TearDown() override {
        app.reset();
        std::filesystem::remove_all(data);
    }

    std::filesystem::path data = tapline::testing::make_temp_folder("music");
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
    EXPECT_EQ(data.songDataList[0]->updateVersion, 100203);
    EXPECT_EQ(data.songDataList[1]->updateVersion, 200000);
    EXPECT_EQ(data.songDataList[2]->updateVersion, 101005);
    EXPECT_EQ(data.songDataList[1]->GetSongShowData(),
              LocalizingStringManager::Instance().GetLangValue("SongInfo_1"));
    EXPECT_EQ(data.GetRandomDownloadedMusic(), nullptr) << "nothing shipped or cached";
    EXPECT_FALSE(data.songDataList[0]->SetSongInfo()) << "no chart: not playable, no crash";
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
    EXPECT_FALSE(std::filesystem::exists(CacheFile().string() + ".part"));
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
    song->SetAudioClip([&](AudioClipRef) { ++second; });
    app->step(3);
    EXPECT_EQ(Starts(), 1u);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(MusicDownload, ACutDownloadLeavesNoFileAndWarns) {
    std::string bytes = OggBytes();
    server.drop("/Music/Let's Go Far.ogg", bytes, bytes.size() / 2);
    int calls = 0;
    song->SetAudioClip([&](AudioClipRef) { ++calls; });
    app->step(3);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(std::filesystem::exists(CacheFile()));
    EXPECT_FALSE(std::filesystem::exists(CacheFile().string() + ".part"));
    EXPECT_EQ(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupWarning);
    app->step(20);
    EXPECT_FALSE(Loading::Instance().loadingUI->object().active_self()) << "the overlay hid";
}

TEST_F(MusicDownload, ARestartFindsTheCachedSongWithoutTheNetwork) {
    server.serve("/Music/Let's Go Far.ogg", OggBytes());
    song->SetAudioClip(nullptr);
    app->step(3);
    ASSERT_TRUE(std::filesystem::exists(CacheFile()));
    app.reset();
    Start();
    ContentDownloadManager::Instance().musicFolder = "http://127.0.0.1:9"; // nothing listens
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
    EXPECT_EQ(GameDataManager::Instance().GetRandomDownloadedMusic(), song);
}
