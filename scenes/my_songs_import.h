#pragma once
// Songs the page imported while the game runs (the browser's file picker): each is told to the
// game as a finished import, as a dropped song is on the desktop (MySongImport): it joins My
// songs and is shown there, and what could not be imported is told in the warning popup.

#include <string>
#include <vector>

#include "platform/engine.h"

// `songIds`: the songs stored under the data folder's songs/; `problems`: one line for each
// path that could not be imported.
void MySongsImported(platform::Engine& engine, const std::vector<std::string>& songIds,
                     const std::vector<std::string>& problems);
