/*
 * Drives the popup manager inside a running game and checks the stack it keeps: which popup is
 * visible, where the back block sits, and what closing runs. The stack tests register small
 * templates whose popups write their show and close calls to a shared log, then compare that log
 * and the device trace with the expected order. The save tests start the game on a temporary data
 * folder, break its storage in a controlled way and read the warning the player gets. They let go
 * of the folder before anything else opens or deletes it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

#include "app/scene_control_manager.h"
#include "platform/preferences.h"
#include "platform/ui/rect_transform.h"
#include "player/player_data_manager.h"
#include "popups/back_blocking.h"
#include "popups/popup_list.h"
#include "popups/popup_manager.h"
#include "popups/popup_warning.h"
#include "tests/support/game_app.h"

using namespace platform;
using tapline::testing::GameApp;

namespace {

// Writes its show and close calls to a log owned by the test, each entry being the tag plus the
// call. The log may stay null, in which case the popup behaves like a plain Popup.
struct RecordingPopup : Popup {
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void OnPopupShow() override {
        Popup::OnPopupShow();
        if (log) log->push_back(tag + ".show");
    }
    void OnPopupClose() override {
        if (log) log->push_back(tag + ".closeLogic");
        Popup::OnPopupClose();
    }
};

// Starts in the lobby with an empty stack and two templates: a solid popup that the back block may
// close, and an overlapping one that it may not. Their block colours differ, so the colour tells
// which popup the block is serving.
class PopupStack : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app.RunUntilScene("Lobby"));
        PopupManager::Instance().CloseAllPopup(); // the first run's tutorial blocker
        Add(PopupType::PopupGameMenu, "Solid", false, {0, 0, 0, 0.5f}, true);
        Add(PopupType::PopupWarning, "Overlapping", true, {1, 0, 0, 0.25f}, false);
    }
    // Registers a template under the name and makes it the one opened for the type, replacing an
    // entry already there.
    void Add(PopupType type, const std::string& name, bool overlap, Color colour,
             bool blockCloses) {
        // The parameters are captured by value because the engine keeps the builder, while Add's
        // own parameters end with the call.
        app.engine().register_template(name, [=, this](Object& root) {
            rect_transform(root).set_size_delta({400, 200});
            auto& popup = root.add_component<RecordingPopup>();
            popup.canOverlapPopup = overlap;
            popup.colorBackBlock = colour;
            popup.useBackBlockClose = blockCloses;
            popup.log = &log;
        });
        PopupList::Instance().dicPopupList[type] = *app.engine().find_template(name);
    }
    // Only for types whose template carries a RecordingPopup, since the cast is unchecked and the
    // result is used at once. The tag is set after the manager returns, so calls logged during the
    // opening still carry the earlier tag.
    RecordingPopup* Open(PopupType type, const std::string& tag) {
        auto* popup = static_cast<RecordingPopup*>(PopupManager::Instance().Open(type, nullptr));
        popup->tag = tag;
        return popup;
    }
    Color BlockColour() { return BackBlocking::Instance().image->color(); }
    Object& Block() { return *PopupManager::Instance().backBlockPanel; }

    GameApp app;
    std::vector<std::string> log;
};

} // namespace

TEST_F(PopupStack, ASolidPopupHidesTheOneBelowUntilItCloses) {
    RecordingPopup* lower = Open(PopupType::PopupGameMenu, "lower");
    RecordingPopup* upper = Open(PopupType::PopupGameMenu, "upper");
    EXPECT_FALSE(lower->object().active_self());
    EXPECT_TRUE(Block().active_self());
    // With two popups open the order is lower at 0, block at 1, upper at 2, so the block is drawn
    // over the lower popup and under the upper one.
    EXPECT_EQ(Block().sibling_index(), 1u) << "right beneath the top popup";
    // Drops the entries from the two openings, leaving only what Close causes.
    log.clear();
    PopupManager::Instance().Close();
    EXPECT_TRUE(lower->object().active_self());
    EXPECT_EQ(log, (std::vector<std::string>{"lower.show"})) << "shown again, no close logic";
    EXPECT_FALSE(upper->object().active_self()) << "back in the pool";
    app.step(30);
    EXPECT_EQ(lower->object().local_scale(), Vec3::one()) << "the opening animation played again";
}

TEST_F(PopupStack, AnOverlappingPopupLeavesTheLowerVisibleAndTheBlockFollowsTheTop) {
    RecordingPopup* lower = Open(PopupType::PopupGameMenu, "lower");
    Open(PopupType::PopupWarning, "upper");
    EXPECT_TRUE(lower->object().active_self());
    // The colour is the overlapping popup's while it is on top, and returns to the solid one's
    // when it closes.
    EXPECT_EQ(BlockColour(), (Color{1, 0, 0, 0.25f}));
    PopupManager::Instance().Close();
    EXPECT_EQ(BlockColour(), (Color{0, 0, 0, 0.5f}));
    PopupManager::Instance().Close();
    EXPECT_FALSE(Block().active_self());
    EXPECT_EQ(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupNone);
    PopupManager::Instance().Close(); // nothing open: nothing happens
}

TEST_F(PopupStack, CloseAllClosesTopFirstWithoutCloseLogicOrEvents) {
    bool eventRan = false;
    // Opened through the manager because the helper passes no close event. The popup gets its tag
    // further down, through the opened list, where index 0 is the bottom of the stack.
    PopupManager::Instance().Open(PopupType::PopupGameMenu, [&] { eventRan = true; });
    Open(PopupType::PopupGameMenu, "b")->tag = "b";
    Open(PopupType::PopupWarning, "c");
    static_cast<RecordingPopup*>(PopupManager::Instance().openedPopupList[0].get())->tag = "a";
    log.clear();
    app.device().clear_trace();
    PopupManager::Instance().CloseAllPopup();
    // Closing c shows b again and closing b shows a again, which gives b.show, a.show; nothing
    // lies below a. No closeLogic entry appears, although three popups were closed.
    EXPECT_EQ(log, (std::vector<std::string>{"b.show", "a.show"}));
    EXPECT_FALSE(eventRan);
    EXPECT_EQ(app.Events("popup_close").size(), 3u);
}

TEST_F(PopupStack, TheBackBlockClosesTheTopOnlyWhenItAllows) {
    Open(PopupType::PopupWarning, "refuses");
    // The overlapping template was registered with useBackBlockClose false, so this click must
    // leave it open.
    BackBlocking::Instance().OnClickBackBlock();
    EXPECT_EQ(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupWarning);
    PopupManager::Instance().Close();
    bool eventRan = false;
    PopupManager::Instance().Open(PopupType::PopupGameMenu, [&] { eventRan = true; });
    BackBlocking::Instance().OnClickBackBlock();
    EXPECT_EQ(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupNone);
    EXPECT_TRUE(eventRan) << "its own close logic ran, then the close event";
}

TEST_F(PopupStack, OpensWithASoundAndAScaleTweenAndRefusesUnknownTypes) {
    app.device().clear_trace();
    RecordingPopup* popup = Open(PopupType::PopupGameMenu, "p");
    EXPECT_EQ(popup->object().local_scale(), Vec3(0, 0, 0));
    app.step(25);
    EXPECT_EQ(popup->object().local_scale(), Vec3::one());
    ASSERT_EQ(app.Events("sfx").size(), 1u);
    EXPECT_EQ(app.Events("sfx")[0]["name"], "sfx_button");
    // The fixture gives PopupTest no template. The refused opening must leave the popup already on
    // top as it was.
    EXPECT_EQ(PopupManager::Instance().Open(PopupType::PopupTest, nullptr), nullptr);
    EXPECT_EQ(PopupManager::Instance().GetCurrentPopupType(), PopupType::PopupGameMenu);
}

// A template placed off the centre (the note tutorial sits above the line): a new copy and a
// copy reused from the pool open in the same place, and stay there through the open animation.
TEST_F(PopupStack, EveryOpeningSitsWhereTheTemplatePlacesIt) {
    app.engine().register_template("High", [](Object& root) {
        RectTransform& rect = rect_transform(root);
        // Both anchors are the same point, so the popup keeps its own size and its centre lies at
        // half the screen's width and 0.7 of its height.
        rect.set_anchors({0.5f, 0.7f}, {0.5f, 0.7f});
        rect.set_size_delta({400, 200});
        root.add_component<RecordingPopup>();
    });
    PopupList::Instance().dicPopupList[PopupType::PopupNoteTutorial] =
        *app.engine().find_template("High");
    std::vector<Vec2> centres;
    Popup* first = nullptr;
    // The first opening creates the copy and the next two reuse it. Each centre is measured 25
    // steps later, so a position lost during the animation shows as well.
    for (int opening = 0; opening < 3; ++opening) {
        Popup* popup = PopupManager::Instance().Open(PopupType::PopupNoteTutorial, nullptr);
        ASSERT_NE(popup, nullptr);
        if (!first) first = popup;
        EXPECT_EQ(popup, first) << "one pooled object";
        app.step(25);
        centres.push_back(popup->object().get_component<RectTransform>()->screen_center());
        PopupManager::Instance().Close();
    }
    Vec2 screen{static_cast<float>(app.device().screen_size().width),
                static_cast<float>(app.device().screen_size().height)};
    for (const Vec2& centre : centres) {
        EXPECT_NEAR(centre.x, screen.x * 0.5f, 0.5f);
        EXPECT_NEAR(centre.y, screen.y * 0.7f, 0.5f);
    }
}

// Saves fail while preferences.json.tmp leads to a full device; the player is told once, the
// next save points try again, and the first one that works keeps the progress.
TEST(SaveWarning, AFailingSaveIsToldOnceWithItsReasonAndRetriedAtTheNextSavePoint) {
    const std::filesystem::path data = tapline::testing::make_temp_folder("save-warning");
    const std::filesystem::path temporary =
        platform::temporary_file_for(data / platform::Preferences::kFileName);
    // Writing to /dev/full fails as if the storage had no space left. A failed save removes the
    // temporary file, and this link with it, so the link is made anew before each save that should
    // fail.
    auto diskFull = [&] { std::filesystem::create_symlink("/dev/full", temporary); };
    {
        GameApp app({}, "en", data);
        ASSERT_TRUE(app.RunUntilScene("Lobby"));
        PopupManager& popups = PopupManager::Instance();
        popups.CloseAllPopup(); // the first run's tutorial blocker
        // Going to the background is a save point; the step lets the engine handle the queued
        // event.
        auto background = [&] {
            app.engine().queue_application_event(ApplicationEvent::Background);
            app.step();
        };
        auto warningText = [&] {
            auto* warning = dynamic_cast<PopupWarning*>(popups.GetCurrentPopup());
            return warning ? warning->textWarning->text() : std::string("(no warning)");
        };

        PlayerDataManager::Instance().GainJewel(7, {0.5f, 0.5f}, 0);
        diskFull();
        background();
        ASSERT_EQ(app.Events("save_failed").size(), 1u);
        EXPECT_EQ(warningText(), "Your progress cannot be saved. The device's storage is full. "
                                 "The game will try again at the next save.");
        EXPECT_FALSE(std::filesystem::is_symlink(temporary)) << "no temporary file is left";
        popups.CloseAllPopup();
        diskFull();
        background();
        EXPECT_EQ(app.Events("save_failed").size(), 2u);
        EXPECT_EQ(popups.GetCurrentPopupType(), PopupType::PopupNone) << "told once";
        // No link is made this time, so the write reaches the real folder and succeeds.
        background();
        EXPECT_EQ(app.Events("save").size(), 1u) << "the next save point goes through";

        // After a save that worked, a new failure is told again, after a scene change that
        // would have closed the warning at once.
        diskFull();
        PlayerDataManager::Instance().SaveUserData();
        SceneControlManager::Instance().LoadSceneAsync(SceneType::SyncRhythm,
                                                       LoadingType::Fade_Default, 0);
        app.step(10);
        // The scene change is still under way, so the warning has to wait; it appears once
        // SyncRhythm has loaded.
        EXPECT_EQ(popups.GetCurrentPopupType(), PopupType::PopupNone);
        ASSERT_TRUE(app.RunUntilScene("SyncRhythm"));
        app.step();
        EXPECT_EQ(popups.GetCurrentPopupType(), PopupType::PopupWarning);
    }
    // Opened only after the block above has destroyed the game, which held the same folder.
    platform::Preferences stored(data);
    auto record = user_data_from_text(stored.get_string("UserData"), "stored");
    ASSERT_TRUE(record) << record.error().message;
    EXPECT_EQ(record->jewel, 27) << "the gain made while saves failed is kept";
    std::filesystem::remove_all(data);
}

// What the player must know of their stored progress at the start is told in the game, not only
// on stderr: a damaged record read from the last good copy, a store nothing could be read
// from, a data folder that another running copy holds.
TEST(SaveWarning, ProblemsWithTheStoredProgressAreToldAtTheStart) {
    const std::string kPrevious =
        "Some of your saved progress could not be read. The last good copy was loaded instead.";
    struct Case {
        // Prepares the folder before the game starts. A store it returns is kept open for the
        // whole run; null means nothing has to stay open.
        const char* name;
        std::function<std::unique_ptr<platform::Preferences>(const std::filesystem::path&)> make;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"a record with a number no double holds",
         [](const std::filesystem::path& data) {
             platform::Preferences store(data);
             store.set_string("UserData", R"({"jewel":25,"isFirstPlay":false})");
             EXPECT_TRUE(store.save());
             // The second save makes the record with 25 jewels the previous copy. The new text is
             // well-formed, but 1e400 is beyond the largest double, about 1.8e308, so the record
             // cannot be read and the game falls back.
             store.set_string("UserData", R"({"jewel":1e400,"isFirstPlay":false})");
             EXPECT_TRUE(store.save());
             return nullptr;
         },
         kPrevious},
        {"a store file that does not parse, and no other",
         [](const std::filesystem::path& data) {
             std::ofstream(data / platform::Preferences::kFileName) << "{ torn";
             return nullptr;
         },
         "Some of your saved progress could not be read. A new record was started, and the "
         "damaged copy is kept."},
        {"a data folder another run holds",
         [](const std::filesystem::path& data) {
             // The open store keeps its hold on the folder while the game starts on it.
             return std::make_unique<platform::Preferences>(data);
         },
         "The game is already running with the same saved data, so this copy cannot save your "
         "progress. Close both and start the game again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path data = tapline::testing::make_temp_folder("told");
        std::unique_ptr<platform::Preferences> holder = c.make(data);
        {
            ::testing::internal::CaptureStderr();
            GameApp app({}, "en", data);
            // In the lobby: the title moves on by itself within a second, closing any popup.
            ASSERT_TRUE(app.RunUntilScene("Lobby"));
            app.step(5);
            ::testing::internal::GetCapturedStderr();
            // Collects the warnings from the whole stack, not just the top, so a second or
            // repeated warning fails the comparison too.
            std::vector<std::string> told;
            for (const auto& popup : PopupManager::Instance().openedPopupList)
                if (auto* warning = dynamic_cast<PopupWarning*>(popup.get()))
                    told.push_back(warning->textWarning->text());
            EXPECT_EQ(told, std::vector<std::string>{c.told});
        }
        // The hold is released before the folder is deleted.
        holder.reset();
        std::filesystem::remove_all(data);
    }
}
