/*
 * Shows a rank through an animator state, a sprite and one matching effect. ShowRankAnimation
 * stores the rank that ShowRankEffect reads later, so the effect call has to come second; OffAllUI
 * clears the previous result.
 */
#include "popups/game/rank_ui.h"

#include "audio/sound_manager.h"

void RankUI::awake() {
    anim = get_component<platform::Animator>();
}

void RankUI::OffAllUI() {
    if (platform::Animator* animator = anim.get()) (void)animator->play("OFF");
    for (auto& effect : effectRank)
        if (platform::Object* object = effect.get()) object->set_active(false);
}

void RankUI::ShowRankAnimation(GameRank shown) {
    rank = shown;
    auto index = static_cast<std::size_t>(rank);
    if (platform::Image* image = imageRank_SABC.get(); image && index < spritesRank.size())
        image->set_sprite(spritesRank[index]);
    platform::Animator* animator = anim.get();
    // F leaves early and therefore plays no sound here.
    if (rank == GameRank::F) {
        if (animator) (void)animator->play("F");
        return;
    }
    if (animator) (void)animator->play("S~C");
    SoundManager::Instance().PlaySFX(rank == GameRank::S ? "sfx_result_rank_s" : "sfx_result_rank");
}

void RankUI::ShowRankEffect() {
    auto shown = static_cast<std::size_t>(rank);
    for (std::size_t i = 0; i < effectRank.size(); ++i) {
        platform::Object* effect = effectRank[i].get();
        if (!effect) continue;
        // Switched off even when it is the one to show, so an effect still active from before is
        // activated anew.
        effect->set_active(false);
        if (i == shown) effect->set_active(true);
    }
}
