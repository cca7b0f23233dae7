#pragma once
// Songs the player imported while the game runs (the browser's file picker): they join the song
// list, the My songs tab shows them at once, and what could not be imported is told in the
// warning popup, one line for each.

#include <string>
#include <vector>

#include "platform/engine.h"

void MySongsImported(platform::Engine& engine, const std::vector<std::string>& problems);
