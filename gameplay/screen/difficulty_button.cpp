#include "gameplay/screen/difficulty_button.h"

#include "app/object_generator.h"
#include "gameplay/game_manager.h"
#include "platform/sprite_renderer.h"

void DifficultyButton::SetButton(int track, tapline::Difficulty difficulty) {
    trackIndex = track;
    auto shown = static_cast<std::size_t>(difficulty);
    for (std::size_t i = 0; i < difficultyText.size(); ++i) {
        if (platform::Object* text = difficultyText[i].get()) text->set_active(i == shown);
        if (platform::Object* shadow = difficultyShadow[i].get()) shadow->set_active(i == shown);
    }
    if (shown < difficultySprite.size()) bottom = difficultySprite[shown];
    if (auto* face = get_component<platform::SpriteRenderer>()) face->sprite = bottom;
}

void DifficultyButton::on_pointer_down(const platform::PointerEvent& /*event*/) {}

void DifficultyButton::on_pointer_up(const platform::PointerEvent& /*event*/) {
    if (trackIndex < 0) return;
    if (platform::Object* effect =
            ObjectGenerator::Instance().GenerateObject(startEffectPrefab, nullptr)) {
        // The board is flat: the effect stands up on its own, so only its place is set here.
        effect->set_position(object().position() + platform::Vec3{0, 1, 0});
        effect->set_local_rotation(0);
    }
    // Starting removes every button, this one included.
    GameManager::Instance().GameStart(trackIndex);
}
