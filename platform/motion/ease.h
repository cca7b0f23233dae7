#pragma once
// Easing curves: map a tween's linear progress t in [0, 1] to the eased progress. Each curve
// starts at exactly 0 and ends at exactly 1; OutBack overshoots past 1 on the way.

namespace platform {

enum class Ease { Linear, InCubic, OutCubic, OutBack };

// The usual Penner forms. OutBack uses the customary overshoot of 1.70158 (about 10 %).
inline float ease(Ease curve, float t) {
    switch (curve) {
    case Ease::Linear:
        return t;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic: {
        float u = t - 1;
        return u * u * u + 1;
    }
    case Ease::OutBack: {
        constexpr float overshoot = 1.70158f;
        float u = t - 1;
        return u * u * ((overshoot + 1) * u + overshoot) + 1;
    }
    }
    return t;
}

} // namespace platform
