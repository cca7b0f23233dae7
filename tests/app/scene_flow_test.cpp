#include <gtest/gtest.h>

#include "app/loading.h"
#include "platform/ui/rect_transform.h"
#include "popups/popup_list.h"
#include "popups/popup_manager.h"
#include "tests/support/game_app.h"

using namespace platform;
using tapline::testing::GameApp;

namespace {

std::vector<std::string> SceneNames(const GameApp& app) {
    std::vector<std::string> names;
    for (const auto& e : app.Events("scene"))
        names.push_back(e["name"]);
    return names;
}

struct CountingPopup : Popup {
    int closeLogic = 0;
    int shows = 0;
    void OnPopupShow() override {
        Popup::OnPopupShow();
        ++shows;
    }
    void OnPopupClose() override {
        ++closeLogic;
        Popup::OnPopupClose();
    }
};

// Registers a popup template under `type` and answers it.
void RegisterPopup(Engine& engine, PopupType type, const std::string& name,
                   std::function<void(CountingPopup&)> setup = {}) {
    engine.register_template(name, [setup](Object& root) {
        rect_transform(root).set_size_delta({500, 300});
        auto& popup = root.add_component<CountingPopup>();
        if (setup) setup(popup);
    });
    PopupList::Instance().dicPopupList[type] = *engine.find_template(name);
}

} // namespace

TEST(SceneFlow, BootRunsThroughTheTitleToTheLobbyWithTheDissolve) {
    GameApp app;
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    EXPECT_EQ(SceneNames(app), (std::vector<std::string>{"FirstLoadScene", "Title", "Lobby"}));
    auto changes = app.Events("scene_change");
    ASSERT_FALSE(changes.empty());
    const auto& toLobby = changes.back();
    EXPECT_EQ(toLobby["to"], "Lobby");
    EXPECT_EQ(toLobby["transition"], "Dissolve");
    EXPECT_EQ(toLobby["wait"], 0);
    EXPECT_EQ(SceneControlManager::Instance().currentSceneType, SceneType::Lobby);
    EXPECT_EQ(SceneControlManager::Instance().currentScene->sceneType, SceneType::Lobby);
}

TEST(SceneFlow, HooksRunInOrderAndASecondRequestIsDropped) {
    GameApp app;
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    auto& switcher = SceneControlManager::Instance();
    switcher.LoadSceneAsync(SceneType::SyncRhythm, LoadingType::Fade_Default, 1);
    switcher.LoadSceneAsync(SceneType::Game, LoadingType::Fade_Default, 1);
    switcher.LoadScene(SceneType::Game);
    EXPECT_EQ(app.Events("scene_change_dropped").size(), 1u);
    ASSERT_TRUE(app.RunUntilScene("SyncRhythm"));
    EXPECT_EQ(SceneNames(app).back(), "SyncRhythm");
    // A change to the scene already shown reloads it.
    Handle<SceneClass> before = switcher.currentScene;
    switcher.LoadSceneAsync(SceneType::SyncRhythm, LoadingType::None, 0);
    ASSERT_TRUE(app.RunUntilScene("SyncRhythm"));
    EXPECT_FALSE(before);
    EXPECT_TRUE(switcher.currentScene);
    auto names = SceneNames(app);
    EXPECT_EQ(std::count(names.begin(), names.end(), "SyncRhythm"), 2);
}

TEST(SceneFlow, TheFadeCoversForItsLengthAndPopupsCloseOnlyOnceCovered) {
    GameApp app;
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    RegisterPopup(app.engine(), PopupType::PopupGameMenu, "MenuForTest");
    auto* menu = static_cast<CountingPopup*>(
        PopupManager::Instance().Open(PopupType::PopupGameMenu, nullptr));
    ASSERT_NE(menu, nullptr);
    bool closeEventRan = false;
    menu->closeEvent = [&] { closeEventRan = true; };
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Game, LoadingType::Fade_Default, 1);
    app.step(10); // the fade lasts 0.3 s: still covering
    EXPECT_EQ(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupGameMenu);
    app.step(10);
    EXPECT_EQ(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupNone);
    EXPECT_EQ(menu->closeLogic, 0);
    EXPECT_FALSE(closeEventRan);
    ASSERT_TRUE(app.RunUntilScene("Game"));
}

TEST(BackKey, ClosesOnlyTheTopPopupRespectsRefusalAndElseRunsTheSceneAction) {
    GameApp app;
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    PopupManager::Instance().CloseAllPopup(); // the first run's tutorial blocker
    RegisterPopup(app.engine(), PopupType::PopupGameMenu, "Lower");
    RegisterPopup(app.engine(), PopupType::PopupShop, "Stubborn",
                  [](CountingPopup& p) { p.canBackButtonClose = false; });
    auto& popups = PopupManager::Instance();
    auto* lower = static_cast<CountingPopup*>(popups.Open(PopupType::PopupGameMenu, nullptr));
    auto* upper = static_cast<CountingPopup*>(popups.Open(PopupType::PopupGameMenu, nullptr));
    ASSERT_NE(lower, upper) << "the same type twice gives two instances";

    app.test().next_input().back_key_down = true;
    app.step();
    EXPECT_EQ(upper->closeLogic, 1);
    EXPECT_EQ(lower->closeLogic, 0);
    EXPECT_EQ(popups.openedPopupList.size(), 1u);

    popups.Open(PopupType::PopupShop, nullptr);
    app.test().next_input().back_key_down = true;
    app.step();
    EXPECT_EQ(popups.GetCurrentPopupType(), PopupType::PopupShop) << "refused: swallowed";
    EXPECT_FALSE(app.engine().quit_done()) << "and the scene's action did not run";

    popups.CloseAllPopup();
    app.test().next_input().back_key_down = true;
    app.step(2);
    EXPECT_TRUE(app.engine().quit_done()) << "the lobby's back action quits";
    EXPECT_EQ(app.Events("quit").size(), 1u);
}

TEST(LoadingOverlay, FadesInOnceAndTurnsAroundMidFade) {
    GameApp app;
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    Loading& loading = Loading::Instance();
    CanvasGroup& overlay = *loading.loadingUI;
    loading.ShowLoading(LoadingMessageType::Music_Downloading);
    SequenceHandle first = loading.loadingFadeCoroutine;
    loading.ShowLoading(LoadingMessageType::Music_Downloading);
    EXPECT_EQ(loading.loadingFadeCoroutine.index(), first.index()) << "one fade-in";
    EXPECT_EQ(loading.loadingText->text(), "Downloading music...");
    app.step(5);
    float midway = overlay.alpha();
    EXPECT_GT(midway, 0.3f);
    EXPECT_LT(midway, 1.0f);
    loading.HideLoading();
    app.step();
    EXPECT_LT(overlay.alpha(), midway) << "falls from where it was, no jump to 1";
    loading.ShowLoading(LoadingMessageType::Music_Downloading); // during the fade-out
    app.step(20);
    EXPECT_FALSE(overlay.object().active_self()) << "the fade-out went on to hidden";
    loading.HideLoading(); // while hidden: nothing
    EXPECT_FALSE(loading.loadingFadeCoroutine.running());
}
