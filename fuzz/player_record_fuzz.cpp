// The stored player record, read back field by field: whatever the text, every value is in its
// range, and the record the store then writes reads back the same without a single problem.

#include <algorithm>
#include <cmath>

#include "fuzz_support.h"
#include "player/user_data.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_readers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reading = read_user_data(fuzz::text(data, size), "UserData");
    if (!reading) return 0;
    UserData& record = reading->record;
    FUZZ_CHECK(record.jewel >= 0 && record.totalPlayCount >= 0);
    FUZZ_CHECK(std::isfinite(record.soundDelay));
    const auto& taught = record.tutorialCompleteNoteList;
    for (std::size_t i = 0; i < taught.size(); ++i) {
        FUZZ_CHECK(static_cast<int>(taught[i]) >= 0 && static_cast<int>(taught[i]) <= 4);
        FUZZ_CHECK(std::count(taught.begin(), taught.end(), taught[i]) == 1);
    }
    for (const SongUserData& song : record.SongUserData(0)) {
        FUZZ_CHECK(song.bestScore >= 0 && song.clearCount >= 0 && song.unlockPoint >= 0);
        for (GameRank rank : song.bestRankList)
            FUZZ_CHECK(rank >= GameRank::F && rank <= GameRank::S);
    }

    auto again = user_data_from_text(user_data_to_text(record), "written");
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(*again == record);
    return 0;
}
