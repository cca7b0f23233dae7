#pragma once
// Script commands that stand in for the outside services: how the local ad network answers
// (`ad rewarded reward|close|fail`, `ad interstitial loaded|fail`) and the player opening a
// push notification (`push JSON`).

#include "platform/script/script_runner.h"

void AddServiceCommands(platform::ScriptRunner& runner);
