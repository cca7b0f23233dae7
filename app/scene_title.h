#pragma once

#include "platform/scene.h"
#include "platform/sequence.h"

// The title screen's script (the title has no scene controller): after four frames it makes the
// start-up object, then moves on to the lobby a second later.
class SceneTitle : public platform::Component {
public:
    platform::TemplateRef firstLoadObject = nullptr;

    platform::Sequence GoToLobby();

protected:
    void start() override { start_sequence(GoToLobby()); }
};
