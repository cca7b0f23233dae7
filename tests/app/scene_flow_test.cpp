/*
 * Drives the whole game frame by frame and checks how scenes change, how popups close and how the
 * loading overlay fades. Most tests first run the app until the lobby is shown, then add their own
 * popups or scenes and ask the managers for a change. What happened is read from the app's event
 * trace, from counters in the test popups, or from g_steps, a list shared by the recording scenes
 * and the watcher. That list has to be cleared before the change under test.
 */
#include <gtest/gtest.h>

#include "app/loading.h"
#include "app/scene_loading.h"
#include "platform/motion/animator.h"
#include "platform/ui/rect_transform.h"
#include "popups/popup_list.h"
#include "popups/popup_manager.h"
#include "tests/support/game_app.h"

using namespace platform;
using tapline::testing::GameApp;

namespace {

// The names come in the order the scenes were traced, and a scene entered twice appears twice.
std::vector<std::string> SceneNames(const GameApp& app) {
    std::vector<std::string> names;
    for (const auto& e : app.Events("scene"))
        names.push_back(e["name"]);
    return names;
}

// Counts the show and close hooks and still passes them on to the base class. A popup that goes
// away without OnPopupClose leaves closeLogic at 0, which is how the tests tell a proper close
// from a popup swept away by a scene change.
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
    // The builder keeps its own copy of setup, because the engine calls it when a popup is made,
    // after this function has returned.
    engine.register_template(name, [setup](Object& root) {
        rect_transform(root).set_size_delta({500, 300});
        auto& popup = root.add_component<CountingPopup>();
        if (setup) setup(popup);
    });
    // Assigning replaces whatever template the type had, so opening that type from now on gives
    // the test's popup.
    PopupList::Instance().dicPopupList[type] = *engine.find_template(name);
}

} // namespace

TEST(SceneFlow, BootRunsThroughTheTitleToTheLobbyWithTheDissolve) {
    GameApp app;
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    EXPECT_EQ(SceneNames(app), (std::vector<std::string>{"FirstLoadScene", "Title", "Lobby"}));
    auto changes = app.Events("scene_change");
    ASSERT_FALSE(changes.empty());
    // Earlier changes are traced as well; the last one is the step from the title to the lobby.
    const auto& toLobby = changes.back();
    EXPECT_EQ(toLobby["to"], "Lobby");
    EXPECT_EQ(toLobby["transition"], "Dissolve");
    EXPECT_EQ(toLobby["wait"], 0);
    EXPECT_EQ(SceneControlManager::Instance().currentSceneType, SceneType::Lobby);
    EXPECT_EQ(SceneControlManager::Instance().currentScene->sceneType, SceneType::Lobby);
}

// The dissolve shows the old screen: when the screen is captured its cover draws nothing yet,
// then the capture covers the screen whole until the lobby is uncovered, and goes.
TEST(SceneFlow, TheDissolveCapturesTheOldScreenNotItsCover) {
    GameApp app;
    ASSERT_TRUE(app.RunUntilScene("Title"));
    // Entry 1 of the animations is the dissolve; entry 0 is the fade that FadeState reads.
    Object& dissolveObject =
        SceneControlManager::Instance().sceneLoading->loadingAnimation[1]->object();
    auto& dissolve = *dissolveObject.get_component<SceneLoading_Dissolve>();
    Image& cover = *dissolve.image;
    // A list instead of a single value, so that the comparison below also proves the screen was
    // captured exactly once.
    std::vector<float> coverAlphaAtCapture;
    app.device().set_capture([&] {
        EXPECT_TRUE(dissolveObject.active_in_hierarchy()) << "captured as the cover phase begins";
        coverAlphaAtCapture.push_back(cover.color().a);
        return Texture{2, 2, std::vector<std::uint8_t>(12, 90)};
    });
    // Stops in the frame of the capture. The limit of 2000 frames turns a capture that never comes
    // into a failure instead of an endless loop.
    for (int i = 0; i < 2000 && coverAlphaAtCapture.empty(); ++i)
        app.step();
    ASSERT_EQ(coverAlphaAtCapture, (std::vector<float>{0}));
    // One more frame puts the captured texture on the cover and makes it opaque.
    app.step();
    EXPECT_EQ(cover.texture(), dissolve.loadingTexture);
    ASSERT_NE(cover.texture(), nullptr);
    EXPECT_EQ(cover.texture()->width, 2);
    EXPECT_FLOAT_EQ(cover.color().a, 1);
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    // Once the lobby is shown the capture is let go from both places that held it, and the cover
    // is back at alpha 0, ready for the next dissolve.
    EXPECT_EQ(dissolve.loadingTexture, nullptr);
    EXPECT_EQ(cover.texture(), nullptr);
    EXPECT_FLOAT_EQ(cover.color().a, 0);
    EXPECT_FALSE(dissolveObject.active_self());
}

namespace {

// What a change does, in the order it happens: the controllers' hooks, with what the player
// sees of the transition at each, and once a frame whether it covers and the popups are gone.
std::vector<std::string> g_steps;

// Sums up the fade in one word. An inactive fade object means the screen is free. "covered" needs
// the LoadingStart state played to its end (normalized time 1 or more); anything else, such as a
// cover still closing or one opening again, is "moving".
std::string FadeState() {
    Animator* fade = SceneControlManager::Instance().sceneLoading->loadingAnimation[0].get();
    if (!fade->object().active_self()) return "uncovered";
    if (fade->current_state_name() == "LoadingStart" && fade->normalized_time() >= 1)
        return "covered";
    return "moving";
}

// Writes each hook call to g_steps under its tag. Show and complete also note the state of the
// fade at that moment, so the expected list fixes both the order and what the player sees.
struct RecordingScene : SceneClass {
    std::string tag;
    void awake() override {
        SceneClass::awake();
        g_steps.push_back(tag + " activated");
    }
    void OnSceneHide() override { g_steps.push_back(tag + " hide"); }
    void OnSceneShow() override { g_steps.push_back(tag + " show, " + FadeState()); }
    void OnSceneLoadComplete() override { g_steps.push_back(tag + " complete, " + FadeState()); }
};

// Logs two moments of a change, each once: the first frame found covered, and the first frame from
// then on with no popup open. The flags latch, so later frames add nothing. Popups are looked at
// only after the cover is seen, so "popups closed" can't come before "covered" in the list.
struct TransitionWatcher : Component {
    bool covered = false, popups = false;
    void update() override {
        if (!covered && FadeState() == "covered") {
            covered = true;
            g_steps.push_back("covered");
        }
        if (covered && !popups &&
            PopupManager::Instance().GetCurrentPopupType() == PopupType::PopupNone) {
            popups = true;
            g_steps.push_back("popups closed");
        }
    }
};

void RegisterRecordingScene(Engine& engine, SceneType type, std::string tag) {
    engine.register_scene(std::string(SceneTypeName(type)), [type, tag](Engine& e) {
        auto& scene = e.create_object("Scene").add_component<RecordingScene>();
        scene.sceneType = type;
        // The tag is set after the component is added, yet awake() uses it. That works because
        // creation hooks run once the scene's builder is done, and the expected "B activated"
        // depends on it.
        scene.tag = tag;
    });
}

} // namespace

TEST(SceneFlow, HooksRunInOrderAndASecondRequestIsDropped) {
    GameApp app;
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    RegisterRecordingScene(app.engine(), SceneType::SyncRhythm, "A");
    RegisterRecordingScene(app.engine(), SceneType::Game, "B");
    auto& switcher = SceneControlManager::Instance();
    // Moves to scene A first, so that the change under test both leaves and enters a recording
    // scene.
    switcher.LoadSceneAsync(SceneType::SyncRhythm, LoadingType::Fade_Default, 0);
    ASSERT_TRUE(app.RunUntilScene("SyncRhythm"));

    RegisterPopup(app.engine(), PopupType::PopupGameMenu, "MenuForTest");
    PopupManager::Instance().Open(PopupType::PopupGameMenu, nullptr);
    // Drops the steps A logged on its way in; the list compared below starts with the change to B.
    g_steps.clear();
    // The watcher must be persistent: an object of scene A would be destroyed halfway through the
    // change it watches.
    app.engine().create_persistent_object("Watcher").add_component<TransitionWatcher>();
    switcher.LoadSceneAsync(SceneType::Game, LoadingType::Fade_Default, 1);
    // Two more requests while the first is under way. Neither takes effect: the run still ends in
    // Game, and the trace holds a single drop for the pair.
    switcher.LoadSceneAsync(SceneType::Lobby, LoadingType::Fade_Default, 1);
    switcher.LoadScene(SceneType::Lobby);
    EXPECT_EQ(app.Events("scene_change_dropped").size(), 1u) << "the second request";
    std::vector<std::size_t> frameOf;
    for (int i = 0; i < 400 && !app.SceneShown("Game"); ++i) {
        app.step();
        // Growing the list fills just the new places with the current frame, so frameOf[k] is the
        // frame in which step k was first seen. If the list grows from 1 to 3 entries in frame 20,
        // places 1 and 2 become 20 and place 0 keeps its number.
        frameOf.resize(g_steps.size(), static_cast<std::size_t>(i));
    }
    EXPECT_EQ(g_steps,
              (std::vector<std::string>{"A hide", "covered", "popups closed", "B activated",
                                        "B show, covered", "B complete, uncovered"}));
    ASSERT_EQ(frameOf.size(), 6u);
    // Index 1 is "covered" and index 3 is "B activated", so the requested wait is spent behind the
    // cover, before the new scene exists.
    EXPECT_GE(frameOf[3] - frameOf[1], 50u) << "the second of waiting comes between";
    EXPECT_GT(frameOf[4], frameOf[3]) << "shown in a later frame, after the memory collection";
    EXPECT_EQ(SceneNames(app).back(), "Game");
    EXPECT_EQ(switcher.currentScene->sceneType, SceneType::Game);

    // A change to the scene already shown reloads it.
    Handle<SceneClass> before = switcher.currentScene;
    switcher.LoadSceneAsync(SceneType::Game, LoadingType::None, 0);
    ASSERT_TRUE(app.RunUntilScene("Game"));
    // A handle turns false when its object is destroyed, so the old controller was really replaced
    // and not shown again.
    EXPECT_FALSE(before);
    EXPECT_TRUE(switcher.currentScene);
    auto names = SceneNames(app);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Game"), 2);
}

TEST(SceneFlow, TheFadeCoversForItsLengthAndPopupsCloseOnlyOnceCovered) {
    GameApp app;
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    RegisterPopup(app.engine(), PopupType::PopupGameMenu, "MenuForTest");
    auto* menu = static_cast<CountingPopup*>(
        PopupManager::Instance().Open(PopupType::PopupGameMenu, nullptr));
    ASSERT_NE(menu, nullptr);
    // Stays false, like the close counter: a scene change takes popups away without running their
    // close hook or their close event.
    bool closeEventRan = false;
    menu->closeEvent = [&] { closeEventRan = true; };
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Game, LoadingType::Fade_Default, 1);
    app.step(10); // the fade lasts 0.3 s: still covering
    EXPECT_EQ(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupGameMenu);
    // Twenty frames in all are past the fade's 0.3 s, so the screen is covered and the popup is
    // gone.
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
    // This popup refuses the back key through canBackButtonClose.
    RegisterPopup(app.engine(), PopupType::PopupShop, "Stubborn",
                  [](CountingPopup& p) { p.canBackButtonClose = false; });
    auto& popups = PopupManager::Instance();
    auto* lower = static_cast<CountingPopup*>(popups.Open(PopupType::PopupGameMenu, nullptr));
    auto* upper = static_cast<CountingPopup*>(popups.Open(PopupType::PopupGameMenu, nullptr));
    ASSERT_NE(lower, upper) << "the same type twice gives two instances";

    // The key press is set up for the coming frame, so it has to be set again before each step
    // that should see it.
    app.test().next_input().back_key_down = true;
    app.step();
    // The key closes the newest popup through its close hook, and the one below it is left open.
    EXPECT_EQ(upper->closeLogic, 1);
    EXPECT_EQ(lower->closeLogic, 0);
    EXPECT_EQ(popups.openedPopupList.size(), 1u);

    popups.Open(PopupType::PopupShop, nullptr);
    app.test().next_input().back_key_down = true;
    app.step();
    EXPECT_EQ(popups.GetCurrentPopupType(), PopupType::PopupShop) << "refused: swallowed";
    // The lobby's back action quits the game, so no quit here shows that the refusing popup kept
    // the key from the scene.
    EXPECT_FALSE(app.engine().quit_done()) << "and the scene's action did not run";

    // With no popup left, the same key reaches the scene.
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
    // Kept to compare with the handle after a second ShowLoading: the same index means the running
    // fade was left alone and not started anew.
    SequenceHandle first = loading.loadingFadeCoroutine;
    loading.ShowLoading(LoadingMessageType::Music_Downloading);
    EXPECT_EQ(loading.loadingFadeCoroutine.index(), first.index()) << "one fade-in";
    EXPECT_EQ(loading.loadingText->text(), "Downloading music...");
    // Five frames stop the fade partway. The bounds below confirm that, as the turnaround means
    // nothing from 0 or from 1.
    app.step(5);
    float midway = overlay.alpha();
    EXPECT_GT(midway, 0.3f);
    EXPECT_LT(midway, 1.0f);
    loading.HideLoading();
    app.step();
    EXPECT_LT(overlay.alpha(), midway) << "falls from where it was, no jump to 1";
    loading.ShowLoading(LoadingMessageType::Music_Downloading); // during the fade-out
    // Enough frames for the fade-out to end. The request made during it did not turn it back, so
    // the overlay finishes hidden.
    app.step(20);
    EXPECT_FALSE(overlay.object().active_self()) << "the fade-out went on to hidden";
    loading.HideLoading(); // while hidden: nothing
    EXPECT_FALSE(loading.loadingFadeCoroutine.running());
}
