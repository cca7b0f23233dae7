#pragma once
// `tapline import PATH... [--title TEXT] [--artist TEXT]`: songs from outside into the player's
// "My songs" (see the command-line contract).

#include <iosfwd>
#include <string>
#include <vector>

#include "scenes/game_options.h"

int RunImport(const GameOptions& options, std::ostream& out, std::ostream& err);
