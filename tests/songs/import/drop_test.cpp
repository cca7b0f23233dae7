// Songs dropped on the window, on the real scenes with the real importer: a song folder joins My
// songs and is shown there, what is no song is told by one warning popup with the importer's
// reason, a second drop of the same song adds no second row (also after it was
// removed), and nothing is told in the middle of a game.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/scene_control_manager.h"
#include "cli/import_command.h"
#include "lobby/song_list_scroll.h"
#include "platform/audio/audio_clip.h"
#include "platform/dropped_paths.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphics.h"
#include "popups/lobby/popup_remove_song.h"
#include "popups/popup_manager.h"
#include "popups/popup_warning.h"
#include "songs/game_data_manager.h"
#include "tests/support/game_app.h"
#include "tools/synth/ogg_writer.h"
#include "ui/ui_manager.h"

namespace {

namespace fs = std::filesystem;
using tapline::testing::GameApp;

// Runs the game app over a temporary folder, drops paths on it and looks at what the player would
// see. The fixture starts the app with the importer installed and waits for the lobby; Drop then
// hands over paths and steps frames, and the helpers read the import events, the song list, the
// warning popup and the data folder. The first test takes one song through import, repeat, removal
// and return, so its steps depend on one another. The second expects a failure to stay untold
// until the game scene is left.
constexpr const char* kChart = R"([Song]
{
  Name = "Tin Roof"
  Resolution = 192
}
[SyncTrack]
{
  0 = B 120000
}
[ExpertSingle]
{
  0 = N 0 0
  192 = N 4 0
  384 = N 1 192
  768 = N 2 0
}
)";

// The temporary stream closes at the end of the statement, so the file is complete for the
// importer when this returns.
void Write(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

class MySongDrop : public ::testing::Test {
protected:
    // The folder member is declared before app and so is ready when the app is given its data
    // path. What is dropped lies under outside, apart from data, so Stored sees only what was put
    // into the data folder.
    MySongDrop() : folder(tapline::testing::make_temp_folder("drop")) {
        app = std::make_unique<GameApp>(platform::ScreenSize{}, "en", folder / "data");
        InstallSongImporter(app->engine());
        EXPECT_TRUE(app->RunUntilScene("Lobby"));
        // Left open, this popup would be the current one, and the tests go by the current popup.
        if (PopupManager::Instance().GetCurrentPopupType() == PopupType::PopupTutorialBlocker)
            PopupManager::Instance().Close();
    }
    ~MySongDrop() override {
        // The app goes before the folder it keeps its data in.
        app.reset();
        fs::remove_all(folder);
    }

    fs::path SongFolder() {
        const fs::path song = folder / "outside" / "tin_roof";
        // Two seconds, as long as the chart: its last note, tick 768, is four beats of 192 ticks
        // at 120 a minute, 2.0 s.
        tapline::synth::Buffer tone = tapline::synth::Buffer::silence(2.0, 2);
        for (std::size_t f = 0; f < tone.frames(); ++f)
            tone.at(f, 0) = tone.at(f, 1) = 0.3f * std::sin(static_cast<float>(f) * 0.05f);
        Write(song / "notes.chart", kChart);
        Write(song / "song.ogg", *tapline::synth::encode_ogg_vorbis(tone));
        return song;
    }
    void Drop(std::vector<fs::path> paths, int frames = 3) {
        app->engine().module<platform::DroppedPaths>().drop(std::move(paths));
        app->step(frames);
    }
    // Events pile up over the whole test, so callers count the imports so far and take the newest
    // by index: the third import of the song is Imports("done")[2].
    std::vector<nlohmann::ordered_json> Imports(const std::string& op) {
        std::vector<nlohmann::ordered_json> found;
        for (const auto& event : app->Events("song_import"))
            if (event["op"] == op) found.push_back(event);
        return found;
    }
    SongListScroll& List() {
        return *app->engine().find_object("Canvas/Lobby/SongList")->get_component<SongListScroll>();
    }
    std::vector<std::string> Listed() {
        std::vector<std::string> titles;
        for (SongData* song : *List().dataList)
            titles.push_back(song->IsMySong() ? song->mySongTitle : song->name);
        return titles;
    }
    // Counts in the full song data, not in the list on screen, so a second row would be noticed
    // even if the tab did not show it.
    int RowsOf(const std::string& id) {
        int n = 0;
        for (const auto& song : GameDataManager::Instance().songDataList)
            n += song->mySongId == id;
        return n;
    }
    // The fallback text makes a failed search readable when another popup, or none, is open.
    std::string WarningText() {
        auto* warning = dynamic_cast<PopupWarning*>(PopupManager::Instance().GetCurrentPopup());
        return warning && warning->textWarning ? warning->textWarning->text() : "(no warning)";
    }
    // With the error code, a songs folder that does not exist yet gives an empty list instead of
    // an exception.
    std::vector<std::string> Stored() {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder / "data" / "songs", ec))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path folder;
    std::unique_ptr<GameApp> app;
};

TEST_F(MySongDrop, AFolderJoinsMySongsAndAFileThatIsNoSongIsToldWithItsReason) {
    const fs::path song = SongFolder();
    const fs::path letter = folder / "outside" / "letter.txt";
    Write(letter, "Dear player,");
    const fs::path missing = folder / "outside" / "gone.mp3";
    Drop({song, letter, missing});

    ASSERT_EQ(Imports("drop").size(), 1u);
    EXPECT_EQ(Imports("drop")[0]["paths"], 3);
    ASSERT_EQ(Imports("done").size(), 1u);
    const std::string id = Imports("done")[0]["song"];
    EXPECT_EQ(Imports("done")[0]["title"], "Tin Roof");
    ASSERT_EQ(Imports("failed").size(), 2u);
    EXPECT_EQ(Imports("failed")[0]["path"], letter.string());
    EXPECT_EQ(Imports("failed")[1]["path"], missing.string());

    // Shown at once in My songs, the tab turned on.
    EXPECT_TRUE(List().tabMySongs->is_on());
    EXPECT_EQ(Listed(), std::vector<std::string>{"Tin Roof"});
    EXPECT_EQ(Stored(), std::vector<std::string>{id}) << "nothing else in the data folder";
    // One warning for the drop: the first reason, naming the file but not the folder it came
    // from, and how many more failed.
    ASSERT_EQ(PopupManager::Instance().openedPopupList.size(), 1u);
    ASSERT_EQ(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupWarning);
    EXPECT_NE(WarningText().find("letter.txt: not a song folder"), std::string::npos)
        << WarningText();
    // Proves something only because the popup type was asserted above; the fallback text would
    // pass here too.
    EXPECT_EQ(WarningText().find(letter.parent_path().string()), std::string::npos);
    EXPECT_NE(WarningText().find("(and 1 more)"), std::string::npos) << WarningText();
    PopupManager::Instance().Close();

    // The same song again is the same row, told as being there already.
    Drop({song});
    ASSERT_EQ(Imports("done").size(), 2u);
    EXPECT_EQ(Imports("done")[1]["alreadyThere"], true);
    EXPECT_EQ(RowsOf(id), 1);

    // Removed, then dropped again: listed again on its old row, which keeps its record.
    SongData* row = nullptr;
    for (const auto& s : GameDataManager::Instance().songDataList)
        if (s->mySongId == id) row = s.get();
    ASSERT_NE(row, nullptr);
    auto* remove = dynamic_cast<PopupRemoveSong*>(
        PopupManager::Instance().Open(PopupType::PopupRemoveSong, nullptr));
    ASSERT_NE(remove, nullptr);
    // The popup takes the row's own id, not the importer's id string.
    remove->SetData(row->id);
    remove->RemoveSong();
    app->step(3);
    EXPECT_TRUE(Listed().empty());
    Drop({song});
    ASSERT_EQ(Imports("done").size(), 3u);
    // Removal took the stored files away, so this counts as a fresh import.
    EXPECT_EQ(Imports("done")[2]["alreadyThere"], false);
    EXPECT_EQ(RowsOf(id), 1);
    EXPECT_EQ(Listed(), std::vector<std::string>{"Tin Roof"});
    EXPECT_EQ(Stored(), std::vector<std::string>{id});

    // Under a popup the list stays as it is; it turns to the song once the popup is closed.
    auto* all =
        app->engine().find_object("Canvas/Lobby/Tabs/TabAll")->get_component<platform::Toggle>();
    // Leaves the My songs tab first; otherwise the last check would hold without any change.
    all->set_is_on(true);
    UIManager::Instance().OpenPopupShop();
    Drop({song});
    EXPECT_TRUE(all->is_on());
    PopupManager::Instance().Close();
    app->step();
    EXPECT_TRUE(List().tabMySongs->is_on());
}

TEST_F(MySongDrop, NothingIsToldDuringAGameTheLobbyTellsIt) {
    SongData& first = *GameDataManager::Instance().GetSong(1);
    // A silent clip of 4410 frames, 0.1 s at 44100 a second, set by hand as the song's audio.
    first.songClip =
        platform::AudioClip::make(first.name, 2, 44100, std::vector<float>(2 * 4410, 0.0f));
    ASSERT_TRUE(platform::click(app->engine(), "Canvas/Lobby/SongList/Content/Song_1/ButtonPlay"));
    ASSERT_TRUE(app->RunUntilScene("Game"));

    const fs::path letter = folder / "outside" / "letter.txt";
    Write(letter, "Dear player,");
    // More frames than the usual three, so that a warning that came late would still be caught.
    Drop({letter}, 20);
    // The import itself is not put off: the failure is logged during the game and only the telling
    // waits.
    ASSERT_EQ(Imports("failed").size(), 1u);
    EXPECT_NE(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupWarning);
    EXPECT_FALSE(app->engine()
                     .find_object("Managers/MySongImport/ImportCanvas/ImportUI")
                     ->active_in_hierarchy());

    SceneControlManager::Instance().LoadSceneAsync(SceneType::Lobby, LoadingType::Fade_Default, 0);
    ASSERT_TRUE(app->RunUntilScene("Lobby"));
    app->step();
    ASSERT_EQ(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupWarning);
    EXPECT_NE(WarningText().find("letter.txt"), std::string::npos) << WarningText();
}

} // namespace
