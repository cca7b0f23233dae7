// The result popup: what it grants and saves, its presentation, the bonus, the favourite mark
// and the rate-us rule.

#include "platform/local/local_ad_network.h"
#include "popups/game/popup_game_result.h"
#include "popups/popup_warning.h"
#include "services/admob_manager.h"
#include "songs/chart.h"
#include "tests/support/screen_fixture.h"

namespace tapline::testing {
namespace {

class ResultPopup : public ScreenTest {
protected:
    // A game on `track` with these judgements, cleared (or given up after a game over), up to
    // the result popup.
    void PlayTo(int track, int perfect, int good, bool clear) {
        StartGame(track);
        for (int i = 0; i < perfect; ++i)
            game().ApplyJugment(JudgementType::Perfect);
        for (int i = 0; i < good; ++i)
            game().ApplyJugment(JudgementType::Good);
        if (clear) {
            game().ClearGame();
            ASSERT_TRUE(RunUntilPopup(PopupType::PopupGameResult, 200));
        } else {
            ForceGameOver();
            step(kOpenFrames);
            ClickPopup("PopupGameOver/ButtonResult");
            ASSERT_EQ(TopType(), PopupType::PopupGameResult);
        }
    }
    SongUserData& Record() { return player().GetSongUserData(0); }
    PopupGameResult* Result() { return Top<PopupGameResult>(); }
    std::string Path(const std::string& child) {
        return std::string(kPopupParent) + "PopupGameResult/" + child;
    }
    platform::LocalAdNetwork* Ads() {
        return dynamic_cast<platform::LocalAdNetwork*>(
            engine().module<platform::AdNetworkModule>().network());
    }
};

TEST_F(ResultPopup, AClearIsGrantedAndSavedAtOnce) {
    EnterGame(3);
    int tracks = static_cast<int>(game().GetSongData()->trackData->tracks.size());
    ASSERT_GE(tracks, 2);
    player().userData.jewel = 100;
    std::size_t saves = CountEvents("save");
    PlayTo(1, 10, 0, true);
    PopupGameResult* result = Result();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->rank, GameRank::S);
    EXPECT_EQ(result->resultJewel,
              game().GetResultJewelCount(GameRank::S, game().GetCurrentSongDifficulty(), false));
    EXPECT_EQ(player().GetJewel(), 100 + result->resultJewel);
    // Best rank per track, sized to the chart; one best score; one clear; written.
    ASSERT_EQ(Record().bestRankList.size(), static_cast<std::size_t>(tracks));
    EXPECT_EQ(Record().bestRankList[1], GameRank::S);
    EXPECT_EQ(Record().bestRankList[0], GameRank::F);
    EXPECT_EQ(Record().bestScore, game().currentScore);
    EXPECT_EQ(Record().clearCount, 1);
    EXPECT_GT(CountEvents("save"), saves);
    EXPECT_EQ(TextAt(Path("RewardJewel/TextRewardJewel")), std::to_string(result->resultJewel));
    EXPECT_EQ(TextAt(Path("TextCombo")), "Combo x10");
    EXPECT_EQ(TextAt(Path("TextScore")), "0");
}

// What happened, said in words: the difficulty and the outcome, and every judgement's count.
TEST_F(ResultPopup, TheResultSaysHowTheGameWent) {
    struct Case {
        const char* what;
        int perfect, good;
        bool clear;
        const char* outcome;
    };
    for (const Case& c : {Case{"cleared", 3, 2, true, "Cleared"},
                          Case{"given up after a game over", 1, 0, false, "Failed"}}) {
        SCOPED_TRACE(c.what);
        EnterGame(3);
        PlayTo(1, c.perfect, c.good, c.clear);
        const std::string difficulty(tapline::difficulty_name(game().GetCurrentSongDifficulty()));
        EXPECT_EQ(TextAt(Path("TextOutcome")), difficulty + " · " + c.outcome);
        EXPECT_EQ(TextAt(Path("JudgementCounts/TextPerfect")),
                  "Perfect " + std::to_string(c.perfect));
        EXPECT_EQ(TextAt(Path("JudgementCounts/TextGood")), "Good " + std::to_string(c.good));
        EXPECT_EQ(TextAt(Path("JudgementCounts/TextMiss")),
                  "Miss " + std::to_string(game().judgementCount[3]));
    }
}

TEST_F(ResultPopup, AWorseGameKeepsTheBestsAndAGivenUpGameIsNoClear) {
    EnterGame(3);
    PlayTo(0, 20, 0, true);
    int bestScore = Record().bestScore;
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Game, LoadingType::Fade_Default, 1);
    ASSERT_TRUE(app.RunUntilScene("Game"));
    PlayTo(0, 1, 0, false);
    EXPECT_EQ(Result()->rank, GameRank::F);
    // The song had been cleared before: half of F's 2.
    EXPECT_EQ(Result()->resultJewel, 1);
    EXPECT_EQ(Record().bestRankList[0], GameRank::S);
    EXPECT_EQ(Record().bestScore, bestScore);
    EXPECT_EQ(Record().clearCount, 1);
}

TEST_F(ResultPopup, PresentationCountsTheScoreAndShowsTheTags) {
    EnterGame(3);
    PlayTo(0, 30, 0, true);
    const int final = game().currentScore;
    seconds(0.5f);
    EXPECT_EQ(CountEvents("sfx", "name", "sfx_result_rank_s"), 1u);
    seconds(0.1f);
    step();
    EXPECT_EQ(CountEvents("sfx", "name", "sfx_result_score"), 1u);
    seconds(0.7f);
    int midway = std::stoi(TextAt(Path("TextScore")));
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, final);
    EXPECT_FALSE(Find(Path("TagBest"))->active_self());
    seconds(1);
    EXPECT_EQ(TextAt(Path("TextScore")), std::to_string(final));
    EXPECT_TRUE(Find(Path("TagBest"))->active_self());
    EXPECT_TRUE(Find(Path("TagAllCombo"))->active_self());
}

TEST_F(ResultPopup, AWarningOverThePresentationDoesNotLeaveItHalfDone) {
    player().SetShowedRateUsPopup(); // no rate-us popup over the result here
    EnterGame(3);
    PlayTo(0, 30, 0, true);
    seconds(0.3f);
    OpenWarning(WarningMessageType::Ads_Not_Loaded);
    seconds(3);
    step(kOpenFrames);
    ClickPopup("PopupWarning/ButtonClose");
    ASSERT_EQ(TopType(), PopupType::PopupGameResult);
    seconds(3);
    EXPECT_EQ(TextAt(Path("TextScore")), std::to_string(game().currentScore));
    EXPECT_TRUE(Find(Path("TagBest"))->active_self());
}

TEST_F(ResultPopup, ZeroScoreShowsZeroAndTheTagsRightAfterTheSound) {
    EnterGame(3);
    PlayTo(0, 0, 0, false);
    seconds(0.6f);
    step(2);
    EXPECT_EQ(CountEvents("sfx", "name", "sfx_result_score"), 1u);
    EXPECT_EQ(TextAt(Path("TextScore")), "0");
    // A tie with the stored best of 0, but a "Best" on nothing reads as a fault: not shown.
    EXPECT_FALSE(Find(Path("TagBest"))->active_self());
    EXPECT_FALSE(Find(Path("TagAllCombo"))->active_self());
}

TEST_F(ResultPopup, FavouriteToggleMarksTheSong) {
    EnterGame(3);
    PlayTo(0, 1, 0, true);
    step(kOpenFrames);
    Click(Path("ToggleFavorite"));
    EXPECT_TRUE(Record().isFavorite);
    Click(Path("ToggleFavorite"));
    EXPECT_FALSE(Record().isFavorite);
}

TEST_F(ResultPopup, BonusGrantsTwiceTheRewardAndSparesTheInterstitial) {
    platform::LocalAdNetwork* ads = Ads();
    if (!ads) GTEST_SKIP() << "no local ad network in this build";
    EnterGame(3);
    PlayTo(0, 10, 0, true);
    int reward = Result()->resultJewel;
    int before = player().GetJewel();
    ads->set_rewarded_answer(platform::RewardedAnswer::Reward);
    step(kOpenFrames);
    ClickPopup("PopupGameResult/ButtonBonus");
    seconds(1.5f); // the video plays to its end
    ASSERT_EQ(TopType(), PopupType::PopupGameResult);
    EXPECT_TRUE(Result()->isRewardAdShowed);
    EXPECT_EQ(player().GetJewel(), before + 2 * reward);
    EXPECT_FALSE(Find(Path("ButtonBonus/BonusEffect"))->active_self());
    EXPECT_EQ(TextAt(Path("RewardJewel/TextRewardJewel")), std::to_string(3 * reward))
        << "the field shows all this result earned";
    int credit = AdMobManager::Instance().interstitialCount;
    ClickPopup("PopupGameResult/ButtonLobby");
    EXPECT_EQ(AdMobManager::Instance().interstitialCount, credit);
}

// On a phone the paused game cannot be left during the video. Where the network lets the game
// run on (and the game hears the player), the player may leave the result before the reward
// comes: the bonus is theirs all the same.
TEST_F(ResultPopup, APlayerWhoLeavesTheResultDuringTheBonusVideoStillGetsTheBonus) {
    platform::LocalAdNetwork* ads = Ads();
    if (!ads) GTEST_SKIP() << "no local ad network in this build";
    EnterGame(3);
    PlayTo(0, 10, 0, true);
    const int bonus = 2 * Result()->resultJewel;
    const int before = player().GetJewel();
    step(kOpenFrames);
    ClickPopup("PopupGameResult/ButtonBonus");
    const platform::Status covered =
        platform::click(engine(), Path("ButtonLobby")); // the ad covers the paused game
    ASSERT_FALSE(covered);
    EXPECT_NE(covered.error().message.find("covered by AdPanel"), std::string::npos);
    seconds(1.5f);
    EXPECT_EQ(player().GetJewel(), before + bonus);

    const int second = player().GetJewel();
    ads->set_full_screen_pause(platform::FullScreenPause::KeepRunning);
    Result()->getBonusButton->set_interactable(true); // as if the first video had been closed
    ClickPopup("PopupGameResult/ButtonBonus");
    Result()->GoToLobby(); // the lobby button's action; here the local ad panel covers it
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    EXPECT_EQ(player().GetJewel(), second + bonus);
    EXPECT_EQ(CountEvents("ad", "op", "reward"), 2u);
}

TEST_F(ResultPopup, LeavingWithoutTheBonusRequestsOneInterstitial) {
    EnterGame(3);
    PlayTo(0, 10, 0, true);
    AdMobManager::Instance().interstitialCount = 0;
    step(kOpenFrames);
    ClickPopup("PopupGameResult/ButtonRetry");
    EXPECT_EQ(AdMobManager::Instance().interstitialCount, 1);
    ASSERT_TRUE(app.RunUntilScene("Game"));
}

TEST_F(ResultPopup, RateUsOpensOnceAfterAnSRankButNotInTheFirstGame) {
    EnterGame(0); // this game is the player's first
    PlayTo(0, 10, 0, true);
    seconds(3);
    EXPECT_EQ(TopType(), PopupType::PopupGameResult);
    EXPECT_FALSE(player().GetShowedRateUsPopup());

    for (int game = 0; game < 2; ++game) {
        SceneControlManager::Instance().LoadSceneAsync(SceneType::Game, LoadingType::Fade_Default,
                                                       1);
        ASSERT_TRUE(app.RunUntilScene("Game"));
        PlayTo(0, 10, 0, true);
        seconds(3);
        EXPECT_TRUE(player().GetShowedRateUsPopup());
    }
    if (PopupList::Instance().GetPopup(PopupType::PopupRateUs)) {
        EXPECT_EQ(CountEvents("popup_open", "type", "PopupRateUs"), 1u);
    }
}

} // namespace
} // namespace tapline::testing
