#pragma once
// A decoration that drifts for ever through a loop of waypoints and rotations. Its weights
// apply per frame, so its pace follows the frame rate.

#include <vector>

#include "platform/math.h"
#include "platform/object.h"

class Move : public platform::Component {
public:
    std::vector<platform::Vec3> points;
    // Three angles in degrees; the board is flat, so only the angle about the view axis (z)
    // turns the object.
    std::vector<platform::Vec3> orients;
    float accuracy = 0.01f; // a squared distance

    platform::Vec3 currentPosiition;
    platform::Vec3 targetPos;
    platform::Vec3 targetOr;
    int indexp = 0;
    int indexo = 0;

    bool V3Equal(platform::Vec3 a, platform::Vec3 b) const;

protected:
    void start() override;
    void update() override;
};
