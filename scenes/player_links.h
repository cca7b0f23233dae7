#pragma once

#include "player/player_data_links.h"

// What the player record asks of the rest of the game: the catalogue's songs and their unlock
// rules, the jewel counter, and the warning when progress cannot be saved.
class GamePlayerDataLinks : public PlayerDataLinks {
public:
    int SongCount() const override;
    SongUnlockRule GetSongUnlockRule(int id) const override;
    void SetJewelText(int jewel) override;
    void PlayJewelEffect(int jewelCount, platform::Vec2 startPos, float delay) override;
    bool TellSaveFailed(platform::SaveProblem problem) override;
    bool TellReadProblem(RecordReadProblem problem) override;
};
