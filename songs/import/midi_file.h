#pragma once
// A Standard MIDI File reader: just what a chart needs (notes, tempo, track names). Ours and
// small, so that it builds for the browser too; every length and count in the file is checked
// against the bytes that are there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace tapline::song_import {

struct MidiEvent {
    enum class Kind { NoteOn, NoteOff, Tempo, TrackName };
    Kind kind = Kind::NoteOn;
    std::int64_t tick = 0;              // absolute, from the track's start
    int key = 0;                        // notes
    int channel = 0;                    // notes
    std::uint32_t microsPerQuarter = 0; // tempo
    std::string text;                   // track name
};

struct MidiTrack {
    std::string name;              // the first track-name meta event, if any
    std::vector<MidiEvent> events; // in file order (ticks never decrease)
};

struct MidiFile {
    int format = 0;
    // Ticks per quarter note; for SMPTE time (rare) the ticks per second, with `smpte` set.
    int division = 480;
    bool smpte = false;
    std::vector<MidiTrack> tracks;
};

// `file` names the input in errors. A note-on with velocity 0 is read as a note-off.
platform::Result<MidiFile> read_midi(std::string_view bytes, const std::string& file);

} // namespace tapline::song_import
