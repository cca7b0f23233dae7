#pragma once
// An effect that goes back to the pool a fixed time after each activation.

#include "platform/object.h"
#include "platform/sequence.h"

class DisappearObject : public platform::Component {
public:
    float disappearTime = 1; // seconds

protected:
    void on_enable() override;

private:
    platform::Sequence DisappearCoroutine();
};
