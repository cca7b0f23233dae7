#pragma once
// What the player store asks of the subsystems built on top of it: the song catalogue, the
// on-screen jewel counter and the warning popup. The store cannot link them (they read the store
// themselves), so the game's set-up installs an implementation that forwards to GameDataManager,
// UIManager and JewelEffect. This default knows no songs and shows nothing.

#include <limits>

#include "platform/math.h"
#include "platform/preferences.h"
#include "player/record_read_problem.h"

// How one catalogue song is unlocked: a free song opens at its first test; any other needs
// `price` unlock points (jewels for a jewel song, rewarded ads for an ad song).
struct SongUnlockRule {
    bool isFree = false;
    int price = std::numeric_limits<int>::max(); // a song the catalogue does not know stays locked
};

class PlayerDataLinks {
public:
    virtual ~PlayerDataLinks() = default;

    // The catalogue's songs, in catalogue order: ids are 0 .. SongCount() - 1.
    virtual int SongCount() const { return 0; }
    virtual SongUnlockRule GetSongUnlockRule(int /*id*/) const { return {}; }

    // Shows the balance on the jewel counter at once (UIManager.SetJewelText).
    virtual void SetJewelText(int /*jewel*/) {}
    // Flies `jewelCount` jewels from `startPos` (viewport coordinates) to the counter after
    // `delay` seconds, counting it up as they land (JewelEffect.PlayJewelEffect).
    virtual void PlayJewelEffect(int /*jewelCount*/, platform::Vec2 /*startPos*/, float /*delay*/) {
    }
    // Tells the player that progress cannot be saved, and why (the warning popup); false when
    // it cannot be shown now (a scene change would close it at once), so it is asked again.
    virtual bool TellSaveFailed(platform::SaveProblem /*problem*/) { return true; }
    // Tells the player that their stored progress could not be read in full, and what was used
    // instead (the warning popup); false when it cannot be shown now, as above.
    virtual bool TellReadProblem(RecordReadProblem /*problem*/) { return true; }
};
