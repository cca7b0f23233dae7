#pragma once
// The rank stamp of the result popup. Its animation states are "OFF", "F" and "S~C"; the
// "S~C" state calls ShowRankEffect when the celebration is to appear.

#include <array>
#include <string>

#include "platform/motion/animator.h"
#include "platform/object.h"
#include "platform/ui/graphics.h"
#include "player/game_rank.h"

class RankUI : public platform::Component {
public:
    GameRank rank = GameRank::F;
    platform::Handle<platform::Animator> anim; // its own, found on creation
    platform::Handle<platform::Image> imageRank_SABC;
    platform::Handle<platform::Image> imageRank_F; // driven by the animation states only
    // Indexed by rank value; entries may be empty.
    std::array<platform::Handle<platform::Object>, 5> effectRank;
    std::array<std::string, 5> spritesRank;

    void OffAllUI();
    void ShowRankAnimation(GameRank rank);
    void ShowRankEffect();

protected:
    void awake() override;
};
