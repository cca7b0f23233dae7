#pragma once
// `tapline soak`: many games in one process on the headless backend, played by random script
// commands as a careless player would give them: taps, holds, slides and spreads anywhere,
// clicks on whatever button is on screen, the back key, answers of the ad network, push gifts,
// the application going to the background, hitches, and the autoplayer now and then, so that
// games also get far. Whenever the record is saved it must read back from the store equal to
// the one in memory and keep its rules; the live objects and the heap are sampled after every
// game's result.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scenes/game_options.h"

struct SoakOptions {
    int games = 1000;
    std::uint32_t seed = 1;
};

struct SoakSample {
    int game = 0;
    long long frame = 0;
    std::size_t liveObjects = 0;
    std::size_t heapBytes = 0; // in use, as the C library's allocator counts it
};

struct SoakReport {
    int games = 0; // results reached
    long long frames = 0;
    long long commands = 0; // script lines run
    long long refused = 0;  // lines that failed (a covered button, a refused revive), skipped
    int savesChecked = 0;
    std::vector<SoakSample> samples; // one after each result
    std::vector<std::string> problems;

    // The figures: counts, live objects and heap after games 1, 10, 100 and the last, and the
    // problems found.
    nlohmann::ordered_json Summary() const;
};

SoakReport RunSoak(const SoakOptions& options, const GameOptions& game);

// `tapline soak [--games N]`: prints the summary; 0 without problems, 1 with, 2 for bad
// arguments.
int RunSoakCommand(const GameOptions& game);
