#pragma once
// The score label, which pulses on every judgement.

#include "platform/motion/tween.h"
#include "platform/object.h"
#include "platform/ui/graphics.h"

class ScorePanel : public platform::Component {
public:
    platform::Handle<platform::Text> textScore;

    void SetScore(int score);

private:
    platform::TweenHandle pulse;
};
