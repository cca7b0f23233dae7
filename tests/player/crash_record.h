#pragma once
// The record the crash child writes as its k-th save: every field, and every song's record,
// depends on k, so a record mixed from two saves never equals any crash_record(k).

#include "player/user_data.h"

namespace crash_test {

inline constexpr int kSongs = 120;

inline UserData crash_record(int k) {
    UserData record;
    record.jewel = 20 + 7 * k;
    record.soundDelay = static_cast<float>(k % 1000) / 1000.0f;
    record.isFirstPlay = false;
    record.isSyncComplete = k % 2 == 0;
    record.isShowedRateUsPopup = k % 3 == 0;
    record.totalPlayCount = k;
    for (int kind = 0; kind < k % 6; ++kind)
        record.tutorialCompleteNoteList.push_back(static_cast<NoteType>(kind));
    auto& songs = record.SongUserData(kSongs);
    for (int i = 0; i < kSongs; ++i) {
        SongUserData& song = songs[static_cast<std::size_t>(i)];
        song.bestScore = k * 1000 + i;
        song.bestRankList = {static_cast<GameRank>((k + i) % 5), static_cast<GameRank>(k % 5)};
        song.clearCount = k + i;
        song.isFavorite = (k + i) % 3 == 0;
        song.isOpened = (k + i) % 2 == 0;
        song.unlockPoint = k;
    }
    return record;
}

} // namespace crash_test
