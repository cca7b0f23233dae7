#pragma once

#include "platform/engine.h"

// Registers every scene and template and opens the boot scene, as the engine does when the
// application starts.
platform::Status StartApplication(platform::Engine& engine);
