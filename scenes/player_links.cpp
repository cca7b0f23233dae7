/*
 * Passes the player record's requests to the catalogue and UI singletons as each call is made,
 * keeping no copy of its own.
 */
#include "scenes/player_links.h"

#include "songs/game_data_manager.h"
#include "ui/jewel_effect.h"
#include "ui/ui_manager.h"

int GamePlayerDataLinks::SongCount() const {
    return static_cast<int>(GameDataManager::Instance().songDataList.size());
}

SongUnlockRule GamePlayerDataLinks::GetSongUnlockRule(int id) const {
    SongData* song = GameDataManager::Instance().GetSong(id);
    // An id without a song gets a default rule, which avoids a null dereference.
    if (!song) return {};
    return {song->unlockType == UnlockType::Free, song->price};
}

void GamePlayerDataLinks::SetJewelText(int jewel) {
    UIManager::Instance().SetJewelText(jewel);
}

void GamePlayerDataLinks::PlayJewelEffect(int jewelCount, platform::Vec2 startPos, float delay) {
    JewelEffect::PlayJewelEffect(jewelCount, startPos, delay);
}
