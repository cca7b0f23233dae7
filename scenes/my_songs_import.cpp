#include "scenes/my_songs_import.h"

#include "app/scene_control_manager.h"
#include "lobby/song_list_scroll.h"
#include "popups/popup_warning.h"
#include "songs/game_data_manager.h"

void MySongsImported(platform::Engine& engine, const std::vector<std::string>& problems) {
    GameDataManager::Instance().AddMySongs(engine.config().data_folder);
    // Only the lobby shows the list and is a place to be told; a game is never interrupted.
    if (SceneControlManager::Instance().currentSceneType != SceneType::Lobby ||
        engine.scene_change_pending())
        return;
    if (platform::Object* list = engine.find_object("Canvas/Lobby/SongList"))
        if (auto* scroll = list->get_component<SongListScroll>(); scroll && scroll->ShowsMySongs())
            scroll->SetMySongScroll();
    if (problems.empty()) return;
    std::string text;
    for (std::size_t i = 0; i < problems.size() && i < 3; ++i)
        text += "\n" + problems[i];
    if (problems.size() > 3) text += "\n(+" + std::to_string(problems.size() - 3) + ")";
    OpenWarningWithText(WarningMessageType::Fail_Import_Song, text);
}
