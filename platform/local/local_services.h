#pragma once
// Puts our own implementations of the outside services into an engine: the composition root
// of the executable and of tests that run the whole game.

#include "platform/engine.h"

namespace platform {

void install_local_services(Engine& engine);

} // namespace platform
