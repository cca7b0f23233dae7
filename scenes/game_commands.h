#pragma once
// The game's own commands of the headless script driver (the engine's are built in).

#include "platform/script/script_runner.h"

void AddGameCommands(platform::ScriptRunner& runner);
