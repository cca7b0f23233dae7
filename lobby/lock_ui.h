#pragma once

#include <string>

#include "platform/ui/graphics.h"
#include "songs/song_sheet.h"

// The lock badge of a song row: a picture of how the song is unlocked and what it costs.
class LockUI : public platform::Component {
public:
    std::string spriteAds;   // picture for an unlock by rewarded ads
    std::string spriteJewel; // picture for an unlock by jewels
    platform::Handle<platform::Text> textPrice;
    platform::Handle<platform::Image> imageType;

    // A jewel song shows its price; an ad song shows the ads watched out of those needed.
    void SetUnlockUI(UnlockType unlock, int price, int collected);
};
