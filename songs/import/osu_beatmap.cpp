/*
 * Reads one osu! beatmap into a HumanSong with a single track. A first pass sorts the lines by
 * section into key-value pairs, timing points and raw hit objects. Objects are worked out only
 * afterwards, because lanes need the mode and key count, and slider lengths need the complete,
 * sorted timing. Malformed timing points and objects are skipped one by one, while a missing
 * format line, a bad mania key count or a map without usable objects is an error.
 */
#include "songs/import/osu_beatmap.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "songs/import/text.h"

namespace tapline::song_import {
namespace {

constexpr double kMaxMs = 1e8; // beyond a day: not a time

struct TimingPoint {
    double time;
    double beatLength;
    bool uninherited;
};

} // namespace

platform::Result<HumanSong> read_osu(std::string_view text, const std::string& file) {
    // The hit objects are kept as views until the end of the function, so this converted text and
    // its list of lines must live as long.
    const std::string utf8 = to_utf8(text);
    const auto lines = split_lines(utf8);
    if (lines.empty() || !starts_with_nocase(trim(lines.front()), "osu file format v"))
        return platform::make_error(file, "not an osu! beatmap (no \"osu file format\" line)");

    std::map<std::string, std::map<std::string, std::string>> values; // [section] key: value
    std::vector<TimingPoint> timing;
    std::vector<std::string_view> objects;
    std::string section;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = trim(lines[i]);
        if (line.empty() || line.substr(0, 2) == "//") continue;
        if (line.front() == '[' && line.back() == ']') {
            section = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        if (section == "TimingPoints") {
            auto f = split(line, ',');
            if (f.size() < 2) continue;
            auto time = parse_double(f[0]);
            auto length = parse_double(f[1]);
            if (!time || !length || std::abs(*time) > kMaxMs) continue;
            // Short lines lack the flag, so the sign decides: a positive beat length sets the
            // tempo, a negative one only the slider speed.
            const bool uninherited = f.size() < 7 ? *length > 0 : trim(f[6]) == "1";
            timing.push_back({*time, *length, uninherited});
        } else if (section == "HitObjects") {
            objects.push_back(line);
        } else {
            const auto colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            values[section][std::string(trim(line.substr(0, colon)))] =
                std::string(trim(line.substr(colon + 1)));
        }
    }
    // A missing section or key reads as an empty string, which the number parsing below turns into
    // a default or an error.
    auto value = [&](const char* s, const char* key) { return values[s][key]; };

    HumanSong song;
    song.title = value("Metadata", "TitleUnicode").empty() ? value("Metadata", "Title")
                                                           : value("Metadata", "TitleUnicode");
    song.artist = value("Metadata", "ArtistUnicode").empty() ? value("Metadata", "Artist")
                                                             : value("Metadata", "ArtistUnicode");
    song.charter = value("Metadata", "Creator");
    if (!value("General", "AudioFilename").empty())
        song.audio = {value("General", "AudioFilename")};
    const int mode = static_cast<int>(parse_integer(value("General", "Mode")).value_or(0));
    const bool mania = mode == 3;
    // This later divides, so a value of zero or less must not get through.
    double sliderMultiplier = parse_double(value("Difficulty", "SliderMultiplier")).value_or(1.4);
    if (sliderMultiplier <= 0 || sliderMultiplier > 100) sliderMultiplier = 1.4;

    HumanTrack track;
    track.name = value("Metadata", "Version");
    track.lanes = 5;
    if (mania) {
        auto keys = parse_double(value("Difficulty", "CircleSize"));
        if (!keys || *keys < 1 || *keys > 18)
            return platform::make_error(
                file, "a mania map needs CircleSize (its key count) from 1 to 18");
        track.lanes = static_cast<int>(*keys);
    }

    // Points at the same time keep their file order. A tempo point resets the velocity to 1, so an
    // inherited point written after it must also be applied after it.
    std::stable_sort(timing.begin(), timing.end(),
                     [](const TimingPoint& a, const TimingPoint& b) { return a.time < b.time; });
    for (const TimingPoint& point : timing)
        if (point.uninherited && point.beatLength > 0) {
            song.bpm = 60000.0 / point.beatLength;
            break;
        }
    // Beat length and slider velocity in force from each timing point on.
    struct InForce {
        double time, beatLength, velocity;
    };
    std::vector<InForce> inForce;
    double beatLength = 500, velocity = 1;
    for (const TimingPoint& point : timing) {
        if (point.uninherited && point.beatLength > 0) {
            beatLength = point.beatLength;
            velocity = 1;
        } else if (!point.uninherited && point.beatLength < 0) {
            // A negative beat length is a percentage turned around: -50 doubles the speed, -200
            // halves it.
            velocity = std::clamp(-100.0 / point.beatLength, 0.1, 10.0);
        }
        inForce.push_back({point.time, beatLength, velocity});
    }
    auto slider_ms_per_pixel = [&](double time) {
        // Finds the last point at or before the time, so a point exactly on a slider's start
        // already counts. Before the first point, 500 ms a beat at normal speed holds.
        auto after = std::upper_bound(inForce.begin(), inForce.end(), time,
                                      [](double t, const InForce& f) { return t < f.time; });
        const InForce now = after == inForce.begin() ? InForce{time, 500, 1} : *(after - 1);
        // A beat covers 100 pixels times multiplier and velocity. At 500 ms, 1.4 and 1, a slider
        // of 140 pixels with 2 slides lasts 1000 ms.
        return now.beatLength / (sliderMultiplier * 100 * now.velocity);
    };

    for (std::string_view object : objects) {
        auto f = split(object, ',');
        if (f.size() < 4) continue;
        auto x = parse_double(f[0]);
        auto time = parse_double(f[2]);
        auto type = parse_integer(f[3]);
        if (!x || !time || !type || *time < -kMaxMs || *time > kMaxMs) continue;
        HumanNote note;
        // The playfield is 512 wide: with four lanes, x = 192 gives 1.5, so lane 1, and x = 512
        // gives 4, brought back to 3. Clamping comes before the cast, as a wild x might not fit an
        // int.
        const double lane = std::floor(*x * track.lanes / 512.0);
        note.lane = static_cast<int>(std::clamp(lane, 0.0, track.lanes - 1.0));
        note.time = *time / 1000.0;
        note.end = note.time;
        double endMs = *time;
        // The type is a set of bits: 128 is a mania hold, 8 a spinner, 2 a slider. A hold's end
        // time shares its field with the sample data, separated by a colon.
        if ((*type & 128) && f.size() >= 6) {
            if (auto end = parse_double(split(f[5], ':').front())) endMs = *end;
        } else if ((*type & 8) && f.size() >= 6) {
            if (auto end = parse_double(f[5])) endMs = *end;
        } else if ((*type & 2) && f.size() >= 8) {
            auto slides = parse_double(f[6]);
            auto length = parse_double(f[7]);
            if (slides && length && *slides >= 1 && *slides <= 1000 && *length > 0 && *length < 1e6)
                endMs = *time + *length * *slides * slider_ms_per_pixel(*time);
        }
        // An end that is not after the start, or is out of range, leaves a plain note.
        if (endMs > *time && endMs <= kMaxMs) note.end = endMs / 1000.0;
        track.notes.push_back(note);
    }
    if (track.notes.empty()) return platform::make_error(file, "no hit objects");
    // The converter groups chords by walking forward in time, so the notes must leave here sorted.
    std::stable_sort(track.notes.begin(), track.notes.end(),
                     [](const HumanNote& a, const HumanNote& b) { return a.time < b.time; });
    song.tracks.push_back(std::move(track));
    return song;
}

} // namespace tapline::song_import
