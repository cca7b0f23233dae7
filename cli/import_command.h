#pragma once
// `tapline import PATH... [--title TEXT] [--artist TEXT]`: songs from outside into the player's
// "My songs" (see the command-line contract).

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/options.h"

int RunImport(std::vector<std::string> args, const CommonOptions& common, std::ostream& out,
              std::ostream& err);
