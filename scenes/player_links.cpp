#include "scenes/player_links.h"

#include "app/scene_control_manager.h"
#include "popups/popup_warning.h"
#include "songs/game_data_manager.h"
#include "ui/jewel_effect.h"
#include "ui/ui_manager.h"

int GamePlayerDataLinks::SongCount() const {
    // The player's own songs keep their records by their own ids, not by position.
    return GameDataManager::Instance().catalogueCount;
}

std::string GamePlayerDataLinks::MySongId(int id) const {
    SongData* song = GameDataManager::Instance().GetSong(id);
    return song ? song->mySongId : std::string();
}

SongUnlockRule GamePlayerDataLinks::GetSongUnlockRule(int id) const {
    SongData* song = GameDataManager::Instance().GetSong(id);
    if (!song) return {};
    return {song->unlockType == UnlockType::Free, song->price};
}

void GamePlayerDataLinks::SetJewelText(int jewel) {
    UIManager::Instance().SetJewelText(jewel);
}

void GamePlayerDataLinks::PlayJewelEffect(int jewelCount, platform::Vec2 startPos, float delay) {
    JewelEffect::PlayJewelEffect(jewelCount, startPos, delay);
}

bool GamePlayerDataLinks::TellSaveFailed(platform::SaveProblem problem) {
    // A scene change closes every popup: the warning waits for the new scene.
    platform::Engine& engine = platform::Engine::current();
    if (engine.scene_change_pending() || engine.quit_done() ||
        SceneControlManager::Instance().loadSceneCoroutine.running())
        return false;
    const char* reason = problem == platform::SaveProblem::NoSpace       ? "Save_Fail_No_Space"
                         : problem == platform::SaveProblem::NotWritable ? "Save_Fail_Not_Writable"
                                                                         : "Save_Fail_Other";
    return OpenWarning(WarningMessageType::Fail_Save_Progress, reason) != nullptr;
}
