/*
 * Passes the player record's requests on to the song catalogue, the UI, the jewel effect and the
 * warning popup. The two methods that tell of a problem first check that a warning can stay on
 * screen, and return true only if one was opened, so a caller can tell when the player has not
 * been told yet.
 */
#include "scenes/player_links.h"

#include "app/scene_control_manager.h"
#include "popups/popup_warning.h"
#include "songs/game_data_manager.h"
#include "ui/jewel_effect.h"
#include "ui/ui_manager.h"

int GamePlayerDataLinks::SongCount() const {
    return static_cast<int>(GameDataManager::Instance().songDataList.size());
}

SongUnlockRule GamePlayerDataLinks::GetSongUnlockRule(int id) const {
    SongData* song = GameDataManager::Instance().GetSong(id);
    // An unknown id gets a default rule, not an error.
    if (!song) return {};
    return {song->unlockType == UnlockType::Free, song->price};
}

void GamePlayerDataLinks::SetJewelText(int jewel) {
    UIManager::Instance().SetJewelText(jewel);
}

void GamePlayerDataLinks::PlayJewelEffect(int jewelCount, platform::Vec2 startPos, float delay) {
    JewelEffect::PlayJewelEffect(jewelCount, startPos, delay);
}

namespace {

// A scene change closes every popup: a warning waits for the new scene, and passes over the
// scenes that move on by themselves (the first load, the title).
bool CanShowWarningNow() {
    platform::Engine& engine = platform::Engine::current();
    const SceneControlManager& scenes = SceneControlManager::Instance();
    // A scene change shows in two ways, as pending in the engine or as a load coroutine still
    // running, and either one holds the warning back.
    return !engine.scene_change_pending() && !engine.quit_done() &&
           !scenes.loadSceneCoroutine.running() && scenes.currentSceneType != SceneType::None &&
           scenes.currentSceneType != SceneType::FirstLoadScene &&
           scenes.currentSceneType != SceneType::Title;
}

} // namespace

bool GamePlayerDataLinks::TellReadProblem(RecordReadProblem problem) {
    if (!CanShowWarningNow()) return false;
    // Any problem other than the two named here gets the new record text.
    const char* what = problem == RecordReadProblem::PreviousCopy ? "Read_Fail_Previous_Copy"
                       : problem == RecordReadProblem::Partly     ? "Read_Fail_Partly"
                                                                  : "Read_Fail_New_Record";
    return OpenWarning(WarningMessageType::Fail_Read_Progress, what) != nullptr;
}

bool GamePlayerDataLinks::TellSaveFailed(platform::SaveProblem problem) {
    if (!CanShowWarningNow()) return false;
    // A folder in use has a warning of its own; the other problems share one warning and differ in
    // the reason key given to it.
    if (problem == platform::SaveProblem::InUse)
        return OpenWarning(WarningMessageType::Data_Folder_In_Use) != nullptr;
    return OpenWarning(WarningMessageType::Fail_Save_Progress, SaveProblemReasonKey(problem)) !=
           nullptr;
}
