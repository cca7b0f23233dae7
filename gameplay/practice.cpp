/*
 * Checks a practice setup, cuts and retimes a track's notes by it, steps its rate and carries it
 * through JSON. PracticeProblem builds the section with PracticeTrack just to see whether a note
 * is left, and NextRampRate goes through SnapPracticeRate so a ramp stays on the steps.
 * PracticeFromJson sees no track, so a setup it accepts may still hold no note until
 * PracticeProblem is asked.
 */
#include "gameplay/practice.h"

#include <algorithm>
#include <cmath>

#include "gameplay/replay/float_json.h"

std::string PracticeProblem(const PracticeSetup& setup, const tapline::SongNoteTrack& track) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too; a zero
    // rate must be out before PracticeTrack divides by it.
    if (!(setup.rate >= kMinPracticeRate - 1e-9 && setup.rate <= kMaxPracticeRate + 1e-9))
        return "the rate " + std::to_string(setup.rate) + " is not from 0.5 to 2";
    if (!(setup.from >= 0) || (setup.to && !(*setup.to > setup.from)))
        return "the section must start at 0 s or later and end after its start";
    if (PracticeTrack(setup, track).notes.empty()) return "the section holds no note";
    return {};
}

tapline::SongNoteTrack PracticeTrack(const PracticeSetup& setup,
                                     const tapline::SongNoteTrack& track) {
    tapline::SongNoteTrack section = track;
    section.notes.clear();
    const auto rate = static_cast<float>(setup.rate);
    for (tapline::SongNote note : track.notes) {
        if (note.time < setup.from || (setup.to && note.time >= *setup.to)) continue;
        // From 10 s at rate 0.5, a note at 12 s lasting 1 s comes out at 4 s lasting 2 s.
        note.time = (note.time - setup.from) / rate;
        note.duration /= rate;
        section.notes.push_back(std::move(note));
    }
    return section;
}

double SnapPracticeRate(double rate) {
    // Twentieths divided, not multiplied: 19 / 20 is the double nearest 0.95.
    const double steps = std::round(rate / kPracticeRateStep);
    return std::clamp(steps / 20.0, kMinPracticeRate, kMaxPracticeRate);
}

double NextRampRate(double rate) {
    // At 2.0 the sum is 41 steps, or 2.05, which the clamp brings back to 2.0.
    return SnapPracticeRate(rate + kPracticeRateStep);
}

nlohmann::ordered_json PracticeJson(const PracticeSetup& setup) {
    nlohmann::ordered_json out;
    out["rate"] = setup.rate;
    out["from"] = FloatJson(setup.from);
    out["to"] = setup.to ? nlohmann::ordered_json(FloatJson(*setup.to)) : nullptr;
    out["loop"] = setup.loop;
    out["ramp"] = setup.ramp;
    return out;
}

platform::Result<PracticeSetup> PracticeFromJson(const nlohmann::ordered_json& json,
                                                 const std::string& where) {
    auto bad = [&](const char* what) {
        return platform::Error{where + ": \"practice\": " + std::string(what)};
    };
    if (!json.is_object()) return bad("must be an object");
    PracticeSetup setup;
    auto rate = json.find("rate");
    if (rate == json.end() || !rate->is_number()) return bad("\"rate\" must be a number");
    setup.rate = rate->get<double>();
    if (!(setup.rate >= kMinPracticeRate && setup.rate <= kMaxPracticeRate))
        return bad("\"rate\" must be from 0.5 to 2");
    auto from = json.find("from");
    if (from == json.end() || !from->is_number() || !(from->get<double>() >= 0) ||
        !std::isfinite(from->get<double>()))
        return bad("\"from\" must be a time of 0 or more");
    setup.from = from->get<float>();
    // A missing key and null both leave the section open to the track's end.
    if (auto to = json.find("to"); to != json.end() && !to->is_null()) {
        if (!to->is_number() || !(to->get<double>() > setup.from) ||
            !std::isfinite(to->get<double>()))
            return bad("\"to\" must be a time after \"from\"");
        setup.to = to->get<float>();
    }
    // A missing switch keeps its default of false; a present one of another type is an error.
    for (auto [key, field] : {std::pair{"loop", &setup.loop}, std::pair{"ramp", &setup.ramp}}) {
        auto value = json.find(key);
        if (value == json.end()) continue;
        if (!value->is_boolean()) return bad("\"loop\" and \"ramp\" must be true or false");
        *field = value->get<bool>();
    }
    return setup;
}
