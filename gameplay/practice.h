#pragma once
// A practice game: a section of one track at a rate, with the music stretched to match and the
// pitch kept. The notes of the section are moved to start at 0 and their times divided by the
// rate, so the board, its judgement windows and its frames stay in real time. Practice has no
// fail, and its result pays no jewels and changes no record.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/result.h"
#include "songs/chart.h"

inline constexpr double kMinPracticeRate = 0.5;
inline constexpr double kMaxPracticeRate = 2.0;
inline constexpr double kPracticeRateStep = 0.05;
// Seconds of board before the section's first note each time the loop starts it again.
inline constexpr float kLoopLeadIn = 2;

struct PracticeSetup {
    double rate = 1;
    // The section in chart seconds: the notes from `from` (inclusive) to `to` (exclusive).
    float from = 0;
    std::optional<float> to;
    bool loop = false; // start the section again when it is played through
    bool ramp = false; // raise the rate one step after each pass without a miss

    bool operator==(const PracticeSetup&) const = default;
};

// Empty when the setup can be played on `track`; otherwise what is wrong with it.
std::string PracticeProblem(const PracticeSetup& setup, const tapline::SongNoteTrack& track);
// The track the board plays: the section's notes, from 0, at the rate.
tapline::SongNoteTrack PracticeTrack(const PracticeSetup& setup,
                                     const tapline::SongNoteTrack& track);
// The next rate of the ramp, at most the highest.
double NextRampRate(double rate);
// The rate nearest to `rate` on the practice steps, within the range.
double SnapPracticeRate(double rate);

// The form a replay's header keeps: {"rate": R, "from": S, "to": E|null, "loop": b}.
nlohmann::ordered_json PracticeJson(const PracticeSetup& setup);
platform::Result<PracticeSetup> PracticeFromJson(const nlohmann::ordered_json& json,
                                                 const std::string& where);
