/*
 * Moves the object 1% of the remaining way to its current waypoint and angle each frame; coming
 * close to the waypoint advances both loops.
 */
#include "gameplay/screen/move.h"

namespace {

constexpr float kWeight = 0.01f;

// The shorter way round from one angle to another, in degrees.
float LerpAngle(float from, float to, float weight) {
    // From 350 to 10 the difference is -340, corrected to 20, so the turn goes on through 360.
    float delta = std::fmod(to - from, 360.0f);
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    return from + delta * weight;
}

} // namespace

bool Move::V3Equal(platform::Vec3 a, platform::Vec3 b) const {
    platform::Vec3 d = a - b;
    // An accuracy of 0.01 accepts points less than 0.1 apart; the shrinking steps need such a
    // tolerance to arrive.
    return d.x * d.x + d.y * d.y + d.z * d.z < accuracy;
}

void Move::start() {
    if (!points.empty()) targetPos = points[0];
    if (!orients.empty()) targetOr = orients[0];
    indexp = 0;
    indexo = 0;
}

void Move::update() {
    if (points.empty()) return;
    currentPosiition = object().position();
    if (V3Equal(currentPosiition, targetPos)) {
        indexp = (indexp + 1) % static_cast<int>(points.size());
        targetPos = points[static_cast<std::size_t>(indexp)];
        if (!orients.empty()) {
            indexo = (indexo + 1) % static_cast<int>(orients.size());
            targetOr = orients[static_cast<std::size_t>(indexo)];
        }
    }
    object().set_position(currentPosiition + (targetPos - currentPosiition) * kWeight);
    object().set_rotation(LerpAngle(object().rotation(), targetOr.z, kWeight));
}
