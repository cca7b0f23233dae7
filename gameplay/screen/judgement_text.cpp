#include "gameplay/screen/judgement_text.h"

void JudgementText::CreateJudgementText(JudgementType type) {
    auto shown = static_cast<std::size_t>(type);
    // Hiding first restarts the label's appearance even when the same judgement repeats.
    for (std::size_t i = 0; i < judgementEffects.size(); ++i) {
        platform::Object* label = judgementEffects[i].get();
        if (!label) continue;
        label->set_active(false);
        if (i == shown) label->set_active(true);
    }
}
