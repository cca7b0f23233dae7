/*
 * Builds MIDI bytes in memory: midi_file writes the header chunk and wraps each track body through
 * midi_track, and both use big_endian for their length and number fields.
 */
#pragma once
// Standard MIDI File bytes for tests: a header and the given track bodies.

#include <cstdint>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace tapline::song_import::test {

// The most significant byte comes first: 480 in 2 bytes gives 01 E0. Bits above the asked bytes
// are dropped.
inline std::string big_endian(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

inline std::string midi_track(const std::string& events) {
    return "MTrk" + big_endian(static_cast<std::uint32_t>(events.size()), 4) + events;
}

inline std::string midi_file(int format, int division, const std::vector<std::string>& tracks) {
    std::string out = "MThd" + big_endian(6, 4) +
                      big_endian(static_cast<std::uint32_t>(format), 2) +
                      big_endian(static_cast<std::uint32_t>(tracks.size()), 2) +
                      big_endian(static_cast<std::uint32_t>(division), 2);
    for (const std::string& track : tracks)
        out += midi_track(track);
    return out;
}

} // namespace tapline::song_import::test
