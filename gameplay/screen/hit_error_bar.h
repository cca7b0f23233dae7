#pragma once
// The live hit-error bar: a thin strip under the judgement line's labels with a tick per judged
// press, left of the centre when early and right when late, fading as newer ones come. Shown
// only when the player turned it on.

#include <vector>

#include "platform/object.h"
#include "platform/ui/graphics.h"

class HitErrorBar : public platform::Component {
public:
    // Seconds early or late at the strip's ends (the widest window).
    static constexpr float kReach = 0.2f;
    static constexpr float kFadeSeconds = 1.5f;

    float halfWidth = 200; // pixels from the centre to an end
    // The ticks, reused oldest first.
    std::vector<platform::Handle<platform::Image>> ticks;

    // A press `offset` seconds late (negative: early).
    void AddPress(float offset);
    // The tick's distance from the centre for `offset`, in pixels; the ends hold what is beyond.
    float TickX(float offset) const;

protected:
    void update() override;

private:
    std::size_t m_next = 0;
    std::vector<float> m_age;
};
