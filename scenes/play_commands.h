#pragma once
// Script commands of the headless driver for playing: `autoplay on|off` and
// `play SONG_ID TRACK`.

#include "platform/script/script_runner.h"

void AddPlayCommands(platform::ScriptRunner& runner);
