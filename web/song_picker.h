#pragma once
// The browser's way to bring in songs: the lobby's "Add songs" opens the page's file picker
// (web/song_import.js), the page imports what was picked in a worker and stores it in the
// data folder, then tells the game here.

#include "platform/engine.h"

void install_song_picker(platform::Engine& engine);
