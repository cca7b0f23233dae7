#pragma once
// The start-up object: reads the configuration, fixes the frame rate and starts the outside
// services, once per run. A second start-up object removes itself when it is created.

#include "platform/object.h"

class FirstLoadGame : public platform::Component {
public:
    static constexpr const char* kTag = "FirstLoadObject";
    void OnInitComplete() {}

protected:
    void awake() override;
    void start() override;
};
