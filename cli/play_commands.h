#pragma once
// Script commands of the headless driver for playing: `autoplay on|off` and
// `play SONG_ID TRACK`.

#include "platform/headless/headless_runner.h"

void AddPlayCommands(platform::HeadlessRunner& runner);
