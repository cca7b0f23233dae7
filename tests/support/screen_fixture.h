#pragma once
// The whole game on a headless engine, with helpers to enter the game scene, drive a game and
// press the popups' buttons by their paths.

#include <string>

#include <gtest/gtest.h>

#include "app/scene_control_manager.h"
#include "gameplay/game_manager.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphics.h"
#include "player/player_data_manager.h"
#include "popups/popup_list.h"
#include "popups/popup_manager.h"
#include "scenes/game_screen.h"
#include "songs/game_data_manager.h"
#include "tests/support/game_app.h"

namespace tapline::testing {

inline constexpr const char* kPopupParent = "Managers/PopupManager/PopupCanvas/PopupParent/";
// Frames the opening animation of a popup takes (0.1 s delay and 0.2 s), with a margin.
inline constexpr int kOpenFrames = 20;

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app.RunUntilScene("Lobby"));
        popups().CloseAllPopup(); // the first run's tutorial blocker
    }

    platform::Engine& engine() { return app.engine(); }
    PlayerDataManager& player() { return PlayerDataManager::Instance(); }
    PopupManager& popups() { return PopupManager::Instance(); }
    GameManager& game() { return GameManager::Instance(); }
    void step(int frames = 1) { app.step(frames); }
    void seconds(float s) { app.step(static_cast<int>(s * 50 + 0.5f)); }

    PopupType TopType() { return popups().GetCurrentPopupType(); }
    template <class T>
    T* Top() {
        return dynamic_cast<T*>(popups().GetCurrentPopup());
    }
    bool RunUntilPopup(PopupType type, int max = 2000) {
        for (int i = 0; i < max && TopType() != type; ++i)
            step();
        return TopType() == type;
    }

    // Enters the game scene on song `songId` as a player who has started `playedBefore` games
    // and been taught every note kind (no tutorial stops), unless `teachNotes` is false.
    void EnterGame(int playedBefore, bool teachNotes = true, int songId = 0) {
        player().userData.totalPlayCount = playedBefore;
        if (teachNotes)
            for (int kind = 0; kind < 5; ++kind)
                player().AddTutorialCompleteNote(static_cast<NoteType>(kind));
        SongData* song = GameDataManager::Instance().GetSong(songId);
        ASSERT_NE(song, nullptr);
        ASSERT_TRUE(GameManager::SetSongData(song));
        SceneControlManager::Instance().LoadSceneAsync(SceneType::Game, LoadingType::Fade_Default,
                                                       1);
        ASSERT_TRUE(app.RunUntilScene("Game"));
    }
    void StartGame(int track = 0) {
        game().GameStart(track);
        step();
    }
    // Misses until the life is empty: the game-over popup opens.
    void ForceGameOver() {
        for (int i = 0; i < 10 && game().currentLife > 0; ++i)
            game().ApplyJugment(JudgementType::Miss);
        ASSERT_EQ(TopType(), PopupType::PopupGameOver);
    }

    void Click(const std::string& path) {
        auto clicked = platform::click(engine(), path);
        ASSERT_TRUE(clicked) << path << ": " << (clicked ? "" : clicked.error().message);
        step();
    }
    void ClickPopup(const std::string& popupAndButton) { Click(kPopupParent + popupAndButton); }
    void PressBack() {
        app.test().next_input().back_key_down = true;
        step();
    }
    platform::Object* Find(const std::string& path) { return engine().find_object(path); }
    std::string TextAt(const std::string& path) {
        platform::Object* object = Find(path);
        auto* text = object ? object->get_component<platform::Text>() : nullptr;
        return text ? text->text() : "<missing " + path + ">";
    }
    std::size_t CountEvents(const std::string& event, const std::string& field = "",
                            const std::string& value = "") {
        std::size_t n = 0;
        for (const auto& e : app.Events(event))
            if (field.empty() || (e.contains(field) && e[field] == value)) ++n;
        return n;
    }

    GameApp app;
};

} // namespace tapline::testing
