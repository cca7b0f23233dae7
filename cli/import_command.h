#pragma once
// `tapline import PATH... [--title TEXT] [--artist TEXT]`: songs from outside into the player's
// "My songs" (see the command-line contract).

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "scenes/game_options.h"

int RunImport(const GameOptions& options, std::ostream& out, std::ostream& err);

// The same importer for the songs dropped on the game's window, into the engine's data folder.
void InstallSongImporter(platform::Engine& engine);
