// The lobby on the real scenes: the first-run tutorial, unlocking by jewels and by rewarded
// ads, tabs and favourites, previews and the play button, push gifts and the free-jewel ad.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/object_generator.h"
#include "audio/sound_manager.h"
#include "calibration/scene_sync_rhythm.h"
#include "gameplay/game_manager.h"
#include "lobby/lobby_manager.h"
#include "lobby/lobby_song_button.h"
#include "lobby/song_list_scroll.h"
#include "localisation/localizing_string_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/headless/headless_runner.h"
#include "platform/local/local_ad_network.h"
#include "platform/ui/event_system.h"
#include "player/player_data_manager.h"
#include "popups/lobby/popup_tutorial_blocker.h"
#include "popups/popup_manager.h"
#include "scenes/lobby_commands.h"
#include "songs/game_data_manager.h"
#include "songs/song_sheet.h"
#include "tests/support/game_app.h"

using namespace platform;
using tapline::testing::GameApp;

namespace {

// Prefix of the rows, each of which is an object named after its song, as in Song_4. Rows are
// recycled, so a path resolves only while that song has a view.
constexpr const char* kList = "Canvas/Lobby/SongList/Content/";
constexpr const char* kPopups = "Managers/PopupManager/PopupCanvas/PopupParent/";
// Frames a popup's opening takes before its buttons take a press.
constexpr int kOpenFrames = 20;
// Songs of the shipped catalogue used here.
constexpr int kAdSong = 3;    // unlocked by 2 rewarded ads
constexpr int kJewelSong = 4; // 30 jewels

// Each test has its own data folder, which outlives the application: Start() can be called
// repeatedly, and every run finds what the one before it saved.
class Lobby : public ::testing::Test {
protected:
    Lobby() : folder(tapline::testing::make_temp_folder("lobby")) {}
    ~Lobby() override {
        // The application is destroyed before its folder is removed, so it can still use its files
        // while it shuts down.
        app.reset();
        std::filesystem::remove_all(folder);
    }

    // A run of the application on the same data folder, up to the shown lobby.
    void Start(EngineConfig config = {}) {
        // The previous run has to end before the next opens the same folder. Assigning the new one
        // directly would have both alive for a moment.
        app.reset();
        app = std::make_unique<GameApp>(ScreenSize{}, "en", folder, std::move(config));
        ASSERT_TRUE(app->RunUntilScene("Lobby"));
    }
    // Starts the lobby with the first-run tutorial out of the way.
    void StartWithoutTutorial(EngineConfig config = {}) {
        Start(std::move(config));
        // The popup appears for a player without a played game, so closing is conditional. Closing
        // it sounds a button click, which tests that count sfx_button have to allow for.
        if (TopPopup() == PopupType::PopupTutorialBlocker) PopupManager::Instance().Close();
    }
    // Saves as the application going to the background does, and starts a new run.
    void Restart() {
        // The event is only queued here. Without the step it would not be handled, and the next
        // run would start from older data.
        app->engine().queue_application_event(ApplicationEvent::Background);
        app->step();
        Start();
    }

    Status Click(const std::string& path) { return platform::click(app->engine(), path); }
    Object* Find(const std::string& path) { return app->engine().find_object(path); }
    // False for an object that does not exist as well as for one that is hidden, itself or through
    // a parent.
    bool Shown(const std::string& path) {
        Object* o = Find(path);
        return o && o->active_in_hierarchy();
    }
    PopupType TopPopup() { return PopupManager::Instance().GetCurrentPopupType(); }
    PlayerDataManager& Player() { return PlayerDataManager::Instance(); }
    SongListScroll& List() {
        return *Find("Canvas/Lobby/SongList")->get_component<SongListScroll>();
    }
    LobbySongButton* Row(int id) { return List().GetLobbySongButtonById(id); }
    // The path of a part inside the song's row, for clicks and lookups by name; the overload above
    // gives the row's component instead.
    std::string Row(int id, const std::string& child) {
        return kList + std::string("Song_") + std::to_string(id) + "/" + child;
    }
    // The fallback text makes a failed comparison readable where the object or its text is
    // missing. PriceText() has no such fallback and needs an existing row.
    std::string TextOf(const std::string& path) {
        Object* o = Find(path);
        return o && o->get_component<Text>() ? o->get_component<Text>()->text() : "(no text)";
    }
    std::string PriceText(int id) {
        return Find(Row(id, "LockUI/TextPrice"))->get_component<Text>()->text();
    }
    // Counts the recorded events whose field equals the value. An event without the field is
    // skipped before it is read.
    std::size_t Count(const std::string& event, const std::string& field,
                      const std::string& value) {
        std::size_t n = 0;
        for (const auto& e : app->Events(event))
            if (e.contains(field) && e[field] == value) ++n;
        return n;
    }
    // Requests and loads are recorded under the same event name, so the operation is compared as
    // well as the format.
    std::size_t InterstitialsShown() {
        std::size_t n = 0;
        for (const auto& e : app->Events("ad"))
            if (e["format"] == "interstitial" && e["op"] == "show") ++n;
        return n;
    }
    float SongState(int id) { return Row(id)->LPPanelAnimation->get_float("SongState"); }
    // Gives the song a music clip in memory, as a shipped or downloaded song has, so these tests
    // do not depend on which music the build ships.
    void GiveMusic(int id) {
        SongData& song = *GameDataManager::Instance().GetSong(id);
        // A tenth of a second of stereo silence: 4410 frames at 44100 Hz, two samples each. The
        // clip carries the song's name because the preview test recognises the playing song by it.
        // The clip lives in the running catalogue, so it has to be given again after Restart().
        song.songClip = AudioClip::make(song.name, 2, 44100, std::vector<float>(2 * 4410, 0.0f));
    }

    std::filesystem::path folder;
    std::unique_ptr<GameApp> app;
};

} // namespace

TEST_F(Lobby, AFirstRunMarksTheFirstSongAndTheTapLeadsToCalibrationThenTheGame) {
    Start();
    ASSERT_EQ(TopPopup(), PopupType::PopupTutorialBlocker);
    auto* blocker = dynamic_cast<PopupTutorialBlocker*>(PopupManager::Instance().GetCurrentPopup());
    ASSERT_NE(blocker, nullptr);
    // The mark has to lie over the play button of song 0, to within a pixel each way, whatever the
    // layout of the list.
    Vec2 mark = blocker->checker->screen_center();
    Vec2 play = Find(Row(0, "ButtonPlay"))->get_component<RectTransform>()->screen_center();
    EXPECT_NEAR(mark.x, play.x, 1);
    EXPECT_NEAR(mark.y, play.y, 1);
    EXPECT_EQ(blocker->checker->size(), (Vec2{100, 100}));
    // The message is a callout under the mark, pointing at it, whole on the screen.
    Rect callout = blocker->callout->screen_rect();
    Rect checker = blocker->checker->screen_rect();
    const ScreenSize screen = app->engine().device().screen_size();
    // Screen y grows upwards, so "below" means that the callout's top edge is no higher than the
    // checker's bottom edge.
    EXPECT_LE(callout.y + callout.height, checker.y) << "below the mark";
    EXPECT_GE(callout.x, 0);
    EXPECT_LE(callout.x + callout.width, static_cast<float>(screen.width));
    EXPECT_NEAR(blocker->calloutTip->screen_center().x, mark.x, 1);
    // The track is checked where the build ships it; otherwise this part is skipped and the test
    // still holds.
    if (MusicList::Instance().GetMusic("Let's Trap")) {
        auto music = app->Events("music");
        ASSERT_FALSE(music.empty());
        EXPECT_EQ(music.back()["clip"], "Let's Trap");
        EXPECT_EQ(music.back()["loop"], false);
    }

    // Neither the back key nor a tap beside the checker gets the player out.
    app->test().next_input().back_key_down = true;
    app->step();
    EXPECT_EQ(TopPopup(), PopupType::PopupTutorialBlocker);
    EXPECT_FALSE(app->engine().quit_done());
    auto& events = app->engine().module<EventSystem>();
    Vec2 beside = Find(Row(1, "ButtonPlay"))->get_component<RectTransform>()->screen_center();
    // A raycast shows which object would take the tap without pressing it, so the tutorial stays
    // open for the next check.
    Object* hit = events.raycast(beside);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->get_component<PopupTutorialBlocker>(), blocker) << "the blocker takes the tap";
    hit = events.raycast(play);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name(), "Checker");

    ASSERT_TRUE(
        Click("Managers/PopupManager/PopupCanvas/PopupParent/PopupTutorialBlocker/Checker"));
    EXPECT_EQ(TopPopup(), PopupType::PopupNone);
    // Calibration reads this to know where to go afterwards. The tutorial sends the player on to
    // the game with song 0 already chosen.
    EXPECT_EQ(SceneSyncRhythm::nextScene, SceneType::Game);
    EXPECT_EQ(GameManager::GetSongData(), GameDataManager::Instance().GetSong(0));
    ASSERT_FALSE(app->Events("scene_change").empty());
    // The change is recorded when it is asked for; the scene itself arrives some frames later,
    // which the last line waits for.
    EXPECT_EQ(app->Events("scene_change").back()["to"], "SyncRhythm");
    EXPECT_TRUE(app->RunUntilScene("SyncRhythm"));
}

TEST_F(Lobby, TheTutorialReturnsEachRunUntilAGameIsStartedButNotOnAReturnInTheSameRun) {
    Start();
    EXPECT_EQ(TopPopup(), PopupType::PopupTutorialBlocker);
    // Closed without starting a game, so the player still counts as not having played.
    PopupManager::Instance().Close();
    // A second lobby in the same run: no tutorial.
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Lobby, LoadingType::Fade_Default, 0);
    ASSERT_TRUE(app->RunUntilScene("Lobby"));
    EXPECT_EQ(TopPopup(), PopupType::PopupNone);

    Restart(); // saved: not a fresh record any more
    EXPECT_FALSE(Player().IsFirstPlay());
    EXPECT_EQ(TopPopup(), PopupType::PopupTutorialBlocker);
    EXPECT_EQ(Count("music", "clip", "Let's Trap"), 0u)
        << "the first-run track is for the first run";

    // The count of played games is what ends the tutorial for good. It is raised directly here, in
    // place of a played game, and then saved by the restart.
    Player().AddTotalPlayCount();
    Restart();
    EXPECT_EQ(TopPopup(), PopupType::PopupNone);
}

TEST_F(Lobby, AJewelSongIsRefusedWithTooFewJewelsAndBoughtWithEnough) {
    StartWithoutTutorial();
    ASSERT_EQ(Player().GetJewel(), 20);
    ASSERT_TRUE(Shown(Row(kJewelSong, "LockUI")));
    EXPECT_FALSE(Shown(Row(kJewelSong, "ButtonPlay")));
    EXPECT_EQ(PriceText(kJewelSong), "30");

    // Its row starts below the list's visible part: a player scrolls to it first.
    EXPECT_NE(Click(Row(kJewelSong, "LockUI")).error().message.find("outside the visible part"),
              std::string::npos);
    // Centring the row brings it clear of the mask, and the frame after lets the layout settle
    // before the press.
    List().MoveScrollByIndex(kJewelSong, false, 0, MoveScrollIndexType::Center);
    app->step();
    ASSERT_TRUE(Click(Row(kJewelSong, "LockUI")));
    EXPECT_EQ(TopPopup(), PopupType::PopupWarning);
    EXPECT_EQ(Player().GetJewel(), 20);
    EXPECT_TRUE(Shown(Row(kJewelSong, "LockUI")));
    // The warning says how many are missing and offers the way to the shop.
    const std::string warning = std::string(kPopups) + "PopupWarning/";
    // The price of 30 less the 20 owned leaves 10 missing.
    EXPECT_NE(TextOf(warning + "TextWarning").find("10"), std::string::npos)
        << TextOf(warning + "TextWarning");
    app->step(kOpenFrames);
    ASSERT_TRUE(Click(warning + "ButtonShop"));
    EXPECT_EQ(TopPopup(), PopupType::PopupShop);
    PopupManager::Instance().Close();

    // With enough jewels the badge asks first; only the confirm button spends.
    Player().GainJewel(30, {0.5f, 0.5f}, 0);
    const std::string question = std::string(kPopups) + "PopupUnlockSong/";
    ASSERT_TRUE(Click(Row(kJewelSong, "LockUI")));
    ASSERT_EQ(TopPopup(), PopupType::PopupUnlockSong);
    EXPECT_EQ(TextOf(question + "Price/TextAmount"), "30");
    EXPECT_NE(TextOf(question + "TextBalance").find("20"), std::string::npos);
    app->step(kOpenFrames);
    ASSERT_TRUE(Click(question + "ButtonClose"));
    EXPECT_EQ(Player().GetJewel(), 50);
    EXPECT_FALSE(Player().IsSongUnlock(kJewelSong));
    // The same popup is opened again, so its closing is given time before the next press.
    app->step(kOpenFrames);
    ASSERT_TRUE(Click(Row(kJewelSong, "LockUI")));
    app->step(kOpenFrames);
    ASSERT_TRUE(Click(question + "ButtonConfirm"));
    EXPECT_EQ(TopPopup(), PopupType::PopupNone);
    // 50 - 30 = 20, the price taken once and at the confirmation. The row changes in the same
    // call, with no frame between.
    EXPECT_EQ(Player().GetJewel(), 20);
    EXPECT_TRUE(Shown(Row(kJewelSong, "ButtonPlay")));
    EXPECT_FALSE(Shown(Row(kJewelSong, "LockUI")));
    EXPECT_EQ(Count("sfx", "name", "sfx_play_unlock"), 1u);
    EXPECT_TRUE(Row(kJewelSong)->unlockparticle->is_playing());

    // The unlock and the balance survive a restart.
    Restart();
    EXPECT_EQ(Player().GetJewel(), 20);
    EXPECT_TRUE(Player().IsSongUnlock(kJewelSong));
    EXPECT_TRUE(Shown(Row(kJewelSong, "ButtonPlay")));
}

TEST_F(Lobby, AnAdSongOpensAfterItsPriceInRewardedVideos) {
    StartWithoutTutorial();
    // A tap before a video has loaded would have nothing to show, so every tap on an ad song here
    // follows a wait.
    app->step(50); // the first rewarded video loads
    EXPECT_EQ(PriceText(kAdSong), "0 / 2");

    ASSERT_TRUE(Click(Row(kAdSong, "LockUI")));
    app->step(60); // shown for a second, rewarded in the frame after
    // The point is credited as soon as the reward arrives, while the sound and the new price text
    // follow with the glow.
    EXPECT_EQ(Player().GetSongUserData(kAdSong).unlockPoint, 1);
    EXPECT_EQ(Count("sfx", "name", "sfx_play_unlock"), 0u) << "the glow waits half a second";
    // These frames complete the half second. One point of two leaves the song locked, so the badge
    // now reads "1 / 2".
    app->step(26);
    EXPECT_EQ(Count("sfx", "name", "sfx_play_unlock"), 1u);
    EXPECT_EQ(PriceText(kAdSong), "1 / 2");
    EXPECT_TRUE(Shown(Row(kAdSong, "LockUI")));

    // A video closed before its reward counts nothing.
    auto* network =
        dynamic_cast<LocalAdNetwork*>(app->engine().module<AdNetworkModule>().network());
    ASSERT_NE(network, nullptr);
    // The local network answers the next videos as told here, which lets the test play a viewer
    // who leaves early.
    network->set_rewarded_answer(RewardedAnswer::Close);
    // The next video loads in these frames. Without them an unchanged count could simply mean that
    // nothing was shown.
    app->step(50);
    ASSERT_TRUE(Click(Row(kAdSong, "LockUI")));
    app->step(100);
    EXPECT_EQ(Player().GetSongUserData(kAdSong).unlockPoint, 1);

    network->set_rewarded_answer(RewardedAnswer::Reward);
    app->step(50);
    ASSERT_TRUE(Click(Row(kAdSong, "LockUI")));
    app->step(100);
    // The second reward makes 2 of 2, and the badge gives way to the play button.
    EXPECT_TRUE(Player().IsSongUnlock(kAdSong));
    EXPECT_TRUE(Shown(Row(kAdSong, "ButtonPlay")));
    EXPECT_FALSE(Shown(Row(kAdSong, "LockUI")));
}

TEST_F(Lobby, TheFavouritesTabShowsMarkedSongsInCatalogueOrder) {
    StartWithoutTutorial();
    const std::size_t catalogue = GameDataManager::Instance().songDataList.size();
    // A baseline, because closing the tutorial may already have sounded a click; the tab has to
    // add exactly one.
    const std::size_t taps = Count("sfx", "name", "sfx_button");
    ASSERT_TRUE(Click("Canvas/Lobby/Tabs/TabFavorite"));
    EXPECT_TRUE(List().items.empty()) << "no favourites yet";
    EXPECT_FALSE(List().lastItemRT) << "and no trailing panel";
    EXPECT_EQ(Count("sfx", "name", "sfx_button"), taps + 1);
    constexpr const char* kHint = "Canvas/Lobby/SongList/EmptyHint";
    EXPECT_TRUE(Shown(kHint)) << "the empty tab says how to fill it";
    EXPECT_NE(TextOf(kHint).find("heart"), std::string::npos) << TextOf(kHint);

    ASSERT_TRUE(Click("Canvas/Lobby/Tabs/TabAll"));
    EXPECT_EQ(List().DataCount(), static_cast<int>(catalogue));
    EXPECT_TRUE(List().lastItemRT);
    EXPECT_FALSE(Shown(kHint));
    // Marked in the order 2, 0 so that the tab's order of 0, 2 can only come from the catalogue.
    ASSERT_TRUE(Click(Row(2, "ToggleFavorite")));
    ASSERT_TRUE(Click(Row(0, "ToggleFavorite")));
    EXPECT_TRUE(Player().GetSongUserData(2).isFavorite);

    ASSERT_TRUE(Click("Canvas/Lobby/Tabs/TabFavorite"));
    ASSERT_EQ(List().items.size(), 2u);
    EXPECT_FALSE(Shown(kHint));
    EXPECT_EQ(List().items[0]->object().name(), "Song_0");
    EXPECT_EQ(List().items[1]->object().name(), "Song_2");
    // Unmarked in the tab, it stays until the tab is shown again.
    ASSERT_TRUE(Click(Row(2, "ToggleFavorite")));
    // The record changes at once, but the rows on show were chosen when the tab was opened and are
    // not chosen again until then.
    EXPECT_FALSE(Player().GetSongUserData(2).isFavorite);
    EXPECT_EQ(List().items.size(), 2u);
    ASSERT_TRUE(Click("Canvas/Lobby/Tabs/TabAll"));
    ASSERT_TRUE(Click("Canvas/Lobby/Tabs/TabFavorite"));
    EXPECT_EQ(List().items.size(), 1u);

    // Rows renamed per song go back to the pool under their template's name and are reused.
    const auto& pool = ObjectGenerator::Instance().unActiveObjectList;
    for (const auto& [name, queue] : pool)
        EXPECT_EQ(name.rfind("Song_", 0), std::string::npos) << name;
    ASSERT_TRUE(pool.contains("LobbySongButton"));
    // Pooled and shown rows add up to the most the list can show at once, so switching tabs
    // created no further views.
    EXPECT_EQ(pool.at("LobbySongButton").size() + List().items.size(),
              static_cast<std::size_t>(List().itemCountInContentRect));
}

TEST_F(Lobby, APreviewPlaysAndStopsAndEveryRowShowsIt) {
    StartWithoutTutorial();
    SoundManager& sound = SoundManager::Instance();
    // Stops whatever the lobby was playing, so both rows start from the ready state.
    sound.RemoveMusic();
    GiveMusic(0);
    GiveMusic(1);
    app->step();
    auto playing = [&](int id) {
        return sound.GetPlayingMusicClipName() == GameDataManager::Instance().GetSong(id)->name;
    };
    // Rows read their song when they are drawn, so they are redrawn after the clips have been
    // given.
    List().RefreshAllItem();
    EXPECT_EQ(SongState(0), LobbySongButton::kStateReady);
    ASSERT_TRUE(Click(Row(0, "LPPanel")));
    // The preview starts some frames after the tap. The limit of 300 frames lets a preview that
    // never starts fail at the assertion below.
    for (int i = 0; i < 300 && !playing(0); ++i)
        app->step();
    ASSERT_TRUE(playing(0));
    EXPECT_EQ(SongState(0), LobbySongButton::kStatePlaying);

    ASSERT_TRUE(Click(Row(1, "LPPanel")));
    for (int i = 0; i < 300 && !playing(1); ++i)
        app->step();
    ASSERT_TRUE(playing(1));
    EXPECT_EQ(SongState(1), LobbySongButton::kStatePlaying);
    EXPECT_EQ(SongState(0), LobbySongButton::kStateReady) << "the previous preview's row";

    // A tap on the row that is playing stops it within the tap itself: the name and the state are
    // read without a frame between.
    ASSERT_TRUE(Click(Row(1, "LPPanel")));
    EXPECT_EQ(sound.GetPlayingMusicClipName(), "");
    EXPECT_EQ(SongState(1), LobbySongButton::kStateReady);
    EXPECT_EQ(Count("sfx", "name", "sfx_button"), 4u) << "the blocker's close and three taps";
}

TEST_F(Lobby, ThePlayButtonStartsAnOpenSongAndRefusesABrokenChart) {
    StartWithoutTutorial();
    SongData& song = *GameDataManager::Instance().GetSong(0);
    std::string name = song.name;
    // The chart is looked up by the song's name, so a name without a chart makes it unreadable.
    // The song is the catalogue's own entry and gets its name back further down.
    song.name = "NoSuchChart";
    ASSERT_TRUE(Click(Row(0, "ButtonPlay")));
    EXPECT_EQ(TopPopup(), PopupType::PopupWarning);
    EXPECT_TRUE(app->Events("scene_change").size() == 1u) << "only the change into the lobby";
    PopupManager::Instance().Close();
    song.name = name;

    GiveMusic(1);
    // A locked song's play button does nothing even if reached.
    Row(kJewelSong)->OnClickPlayButton();
    EXPECT_EQ(app->Events("scene_change").size(), 1u);

    ASSERT_TRUE(Click(Row(1, "ButtonPlay")));
    // Starting takes some frames. The loop ends at the second scene change, the first being the
    // one into the lobby.
    for (int i = 0; i < 300 && app->Events("scene_change").size() < 2; ++i)
        app->step();
    ASSERT_EQ(app->Events("scene_change").size(), 2u);
    EXPECT_EQ(app->Events("scene_change").back()["to"], "Game");
    EXPECT_EQ(GameManager::GetSongData(), GameDataManager::Instance().GetSong(1));
    EXPECT_EQ(Count("sfx", "name", "sfx_play_button"), 1u);
    EXPECT_EQ(InterstitialsShown(), 0u) << "none in a fresh player's first run";

    // The first tap of a later run asks for one; once a game has started in the run, no more.
    Restart();
    ASSERT_EQ(TopPopup(), PopupType::PopupTutorialBlocker) << "no game played yet";
    PopupManager::Instance().Close();
    GiveMusic(1);
    app->step(50); // an interstitial loads
    ASSERT_TRUE(Click(Row(1, "ButtonPlay")));
    // The advertisement is asked for within the tap, before the scene changes.
    EXPECT_EQ(InterstitialsShown(), 1u);
    ASSERT_TRUE(app->RunUntilScene("Game"));
    // Counts a game for this run without playing one; this count, not the total, stops further
    // interstitials.
    Player().AddSessionPlayCount();
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Lobby, LoadingType::Fade_Default, 0);
    ASSERT_TRUE(app->RunUntilScene("Lobby"));
    // Enough time for another interstitial to load, so the unchanged count below means that none
    // was asked for.
    app->step(100);
    ASSERT_TRUE(Click(Row(1, "ButtonPlay")));
    EXPECT_EQ(InterstitialsShown(), 1u);
}

TEST_F(Lobby, PushGiftsAreGrantedInTheLobbyOnlyTheLatestOne) {
    StartWithoutTutorial();
    LobbyManager::SetLobbyEnterEventGainJewel(30);
    // 20 to begin with and 30 from the gift. A gift of 0 afterwards adds nothing.
    EXPECT_EQ(Player().GetJewel(), 50) << "granted at once in the lobby";
    LobbyManager::SetLobbyEnterEventGainJewel(0);
    EXPECT_EQ(Player().GetJewel(), 50);

    // Away from the lobby, since a gift that arrives elsewhere has to wait.
    LobbyManager::Instance().GoToSyncRhythm();
    ASSERT_TRUE(app->RunUntilScene("SyncRhythm"));
    LobbyManager::SetLobbyEnterEventGainJewel(40);
    // The later gift replaces the waiting one: 50 + 25 = 75, where adding both would give 115.
    LobbyManager::SetLobbyEnterEventGainJewel(25);
    app->step(10);
    EXPECT_EQ(Player().GetJewel(), 50) << "kept for the next lobby";
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Lobby, LoadingType::Fade_Default, 0);
    ASSERT_TRUE(app->RunUntilScene("Lobby"));
    EXPECT_EQ(Player().GetJewel(), 75) << "only the latest gift";
    // Entering once more shows that the waiting gift was used up by the first visit.
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Lobby, LoadingType::Fade_Default, 0);
    ASSERT_TRUE(app->RunUntilScene("Lobby"));
    EXPECT_EQ(Player().GetJewel(), 75) << "an event runs once";
}

TEST_F(Lobby, TheFreeJewelAdGrantsTwentyOncePerVisit) {
    StartWithoutTutorial();
    // The rewarded video has to be loaded before the button can show it.
    app->step(50);
    ASSERT_TRUE(Click("Canvas/Lobby/ButtonFreeJewel"));
    app->step(60);
    // 20 + 20 = 40. The button then hides for the rest of this visit.
    EXPECT_EQ(Player().GetJewel(), 40);
    EXPECT_FALSE(Shown("Canvas/Lobby/ButtonFreeJewel"));
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Lobby, LoadingType::Fade_Default, 0);
    // A new visit builds the lobby afresh and offers the button again.
    ASSERT_TRUE(app->RunUntilScene("Lobby"));
    EXPECT_TRUE(Shown("Canvas/Lobby/ButtonFreeJewel"));
}

TEST_F(Lobby, CalibrationReturnsToTheLobbyAndTheBackKeyQuits) {
    StartWithoutTutorial();
    ASSERT_TRUE(Click("Canvas/Lobby/ButtonCalibration"));
    // The same calibration scene as in the tutorial, but entered from this button it leads back to
    // the lobby.
    EXPECT_EQ(SceneSyncRhythm::nextScene, SceneType::Lobby);
    EXPECT_EQ(app->Events("scene_change").back()["to"], "SyncRhythm");
    ASSERT_TRUE(app->RunUntilScene("SyncRhythm"));
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Lobby, LoadingType::Fade_Default, 0);
    ASSERT_TRUE(app->RunUntilScene("Lobby"));
    // With the default configuration and no popup open, the back key quits without asking.
    app->test().next_input().back_key_down = true;
    app->step(2);
    EXPECT_TRUE(app->engine().quit_done());
}

TEST_F(Lobby, TheOptionsLeadToTheOnlineSettingsOverThem) {
    StartWithoutTutorial();
    ASSERT_TRUE(Click("Canvas/Lobby/ButtonOptions"));
    // The options have to finish opening before their own buttons take a press.
    app->step(kOpenFrames);
    ASSERT_EQ(TopPopup(), PopupType::PopupOptions);
    ASSERT_TRUE(Click(std::string(kPopups) + "PopupOptions/ButtonOnline"));
    app->step(kOpenFrames);
    EXPECT_EQ(TopPopup(), PopupType::PopupOnline);
}

TEST_F(Lobby, WhereBackIsASystemGestureItOpensTheLobbyMenuWhoseQuitQuits) {
    EngineConfig phone;
    // This setting makes back open a menu instead of quitting; the test before this one covers the
    // default.
    phone.back_asks_before_quitting = true;
    StartWithoutTutorial(phone);
    app->test().next_input().back_key_down = true;
    app->step(2);
    EXPECT_FALSE(app->engine().quit_done());
    ASSERT_EQ(TopPopup(), PopupType::PopupLobbyMenu);
    // A second back closes the menu, as any popup; the lobby stays.
    app->step(kOpenFrames);
    app->test().next_input().back_key_down = true;
    app->step(2);
    EXPECT_FALSE(app->engine().quit_done());
    EXPECT_NE(TopPopup(), PopupType::PopupLobbyMenu);

    // Back once more opens the menu again, and the wait covers both the key and the opening.
    app->test().next_input().back_key_down = true;
    app->step(kOpenFrames);
    ASSERT_TRUE(Click(std::string(kPopups) + "PopupLobbyMenu/ButtonQuit"));
    app->step(2);
    EXPECT_TRUE(app->engine().quit_done());
}

TEST_F(Lobby, ATenThousandSongCatalogueScrollsEndToEndOnAFewRowViews) {
    StartWithoutTutorial();
    SongSheet sheet;
    for (int id = 0; id < 10000; ++id) {
        SongSheetData row;
        row.id = id;
        row.name = "Many" + std::to_string(id);
        // The types repeat by id: 0 is free, 1 is paid with ads and 2 with jewels. The last three
        // songs, 9997 to 9999, therefore cover all of them.
        row.unlocktype = static_cast<UnlockType>(id % 3);
        row.price = 3;
        sheet.dataArray.push_back(row);
    }
    GameDataManager::Instance().SetSongData(sheet);
    SongListScroll& list = List();
    // Replacing the catalogue does not touch the rows on show, so the list is filled again from
    // the new songs.
    list.SetAllSongScroll();
    ASSERT_EQ(list.DataCount(), 10000);
    const int most = list.itemCountInContentRect;
    RectTransform& content = *list.content();
    // One row and its gap. Moving by this much each frame brings every song past the view in turn.
    const float pitch = list.itemSize.y + list.resultSpacing_Y;
    const float end = content.size().y - list.view_rect()->size().y;
    std::size_t largest = 0;
    // The loop runs one pitch beyond the end and clamps, so its last frame stands exactly at the
    // end even where the end is no multiple of the pitch.
    for (float y = 0; y <= end + pitch; y += pitch) {
        content.set_anchored_position({content.anchored_position().x, std::min(y, end)});
        app->step();
        largest = std::max(largest, list.items.size());
        // child_count() includes inactive children, so views left behind under the content would
        // be noticed too. The one extra is the trailing panel.
        ASSERT_LE(content.object().child_count(), static_cast<std::size_t>(most) + 1)
            << "row views and the trailing panel only";
    }
    EXPECT_EQ(largest, static_cast<std::size_t>(most));
    EXPECT_EQ(list.items.back()->index, 9999);
    EXPECT_TRUE(Shown(Row(9999, "ButtonPlay"))) << "a free song";
    EXPECT_EQ(PriceText(9998), "3") << "a jewel song";
    EXPECT_EQ(PriceText(9997), "0 / 3") << "an ad song";
}

TEST_F(Lobby, ScriptsBringARowOnScreenBeforeClickingIt) {
    StartWithoutTutorial();
    HeadlessRunner runner(app->engine(), app->device(), {});
    AddLobbyCommands(runner);
    // Ids are taken to run from 0 without gaps, so the last one is the number of songs less one.
    const int last = static_cast<int>(GameDataManager::Instance().songDataList.size()) - 1;
    ASSERT_GT(last, 8);
    EXPECT_FALSE(Find(Row(last, "LockUI"))) << "far down the list: no row yet";
    // The script command scrolls to the row, and the frame after it gives the row its place before
    // the click.
    ASSERT_TRUE(runner.run_line("scroll-song " + std::to_string(last)));
    app->step();
    EXPECT_TRUE(Row(last));
    // A row shows either its play button or its lock, so the click goes to the one this song has.
    EXPECT_TRUE(Click(Row(last, Player().IsSongUnlock(last) ? "ButtonPlay" : "LockUI")));

    // No argument, not a number, and an id outside the catalogue: each has to fail with a message
    // that names the command.
    for (const char* bad : {"scroll-song", "scroll-song x", "scroll-song 99999"}) {
        Status status = runner.run_line(bad);
        ASSERT_FALSE(status) << bad;
        EXPECT_NE(status.error().message.find("scroll-song"), std::string::npos)
            << status.error().message;
    }
}

TEST_F(Lobby, ARowShowsTheSongsRecord) {
    StartWithoutTutorial();
    // A reference into the player's own data, so the changes below reach the row at the next
    // refresh without being stored back.
    SongUserData& record = Player().GetSongUserData(0);
    record.bestScore = 12345;
    // Three results for four images: the F is hidden, A and S show, and the fourth image has no
    // entry and stays off.
    record.bestRankList = {GameRank::F, GameRank::A, GameRank::S};
    SongData& song = *GameDataManager::Instance().GetSong(0);
    song.tier = 2;
    List().RefreshAllItem();
    LobbySongButton& row = *Row(0);
    EXPECT_EQ(row.textBestScore->text(), "12345");
    EXPECT_EQ(row.textSongIndex->text(), "0");
    EXPECT_EQ(row.textSongName->text(), LocalizingStringManager::Instance().GetSongInfo(0));
    ASSERT_EQ(row.imageRank.size(), 4u);
    EXPECT_FALSE(row.imageRank[0]->object().active_self()) << "F is no rank";
    EXPECT_TRUE(row.imageRank[1]->object().active_self());
    // The sprites are indexed by the rank's value, so the order of the enumeration and of this
    // array have to agree.
    EXPECT_EQ(row.imageRank[1]->sprite(), row.rankSprite[static_cast<int>(GameRank::A)]);
    EXPECT_EQ(row.imageRank[2]->sprite(), row.rankSprite[static_cast<int>(GameRank::S)]);
    EXPECT_FALSE(row.imageRank[3]->object().active_self()) << "no fourth track result";
    std::vector<bool> stars;
    for (std::size_t k = 0; k < row.tierparent->child_count(); ++k)
        stars.push_back(row.tierparent->child(k).active_self());
    // A tier of 2 lights the first two of the five stars.
    EXPECT_EQ(stars, (std::vector<bool>{true, true, false, false, false}));
}
