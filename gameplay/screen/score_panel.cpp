/*
 * Restarts the pulse on each new score: the running tween is killed first, so it cannot go on
 * writing the scale that is reset here.
 */
#include "gameplay/screen/score_panel.h"

#include <string>

void ScorePanel::SetScore(int score) {
    platform::Text* text = textScore.get();
    if (!text) return;
    platform::Object& label = text->object();
    pulse.kill(platform::Complete::No);
    label.set_local_scale(platform::Vec3::one());
    pulse = platform::Tweener::of(engine()).local_scale(
        label, platform::Vec3{0.7f, 0.7f, 0.7f}, platform::Vec3::one(),
        {.duration = 0.15f, .ease = platform::Ease::OutBack});
    text->set_text(std::to_string(score));
}
