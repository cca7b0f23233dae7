#pragma once
// The judgement label: shows the label of the latest judgement, restarting its appearance.

#include <array>

#include "gameplay/judgement_type.h"
#include "platform/object.h"

class JudgementText : public platform::Component {
public:
    // Indexed by JudgementType: the Perfect, Great, Good and Miss labels.
    std::array<platform::Handle<platform::Object>, 4> judgementEffects;

    void CreateJudgementText(JudgementType type);
};
