/*
 * Turns the bytes of a Standard MIDI File into tracks of note, tempo and track-name events, each
 * at its absolute tick. read_midi checks the header, works out the time division, then walks the
 * chunks and hands the body of each MTrk chunk to read_track. Both read through a Bytes cursor,
 * whose readers return false rather than run past the end; a failed read inside a track fails the
 * whole file. Ticks stay ticks here: turning them into seconds takes the division and the tempo
 * events.
 */
#include "songs/import/midi_file.h"

#include <algorithm>

namespace tapline::song_import {
namespace {

// A read position over bytes that the caller owns. Nothing is copied, so the data must outlive the
// cursor and the views from take(). m_pos stays within the size, which keeps left() from wrapping
// around.
class Bytes {
public:
    Bytes(std::string_view data) : m_data(data) {}

    bool at_end() const { return m_pos >= m_data.size(); }
    std::size_t left() const { return m_data.size() - m_pos; }
    std::size_t position() const { return m_pos; }

    bool byte(std::uint8_t& out) {
        if (at_end()) return false;
        out = static_cast<std::uint8_t>(m_data[m_pos++]);
        return true;
    }
    bool big_endian(int count, std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < count; ++i) {
            std::uint8_t b = 0;
            if (!byte(b)) return false;
            out = (out << 8) | b;
        }
        return true;
    }
    // A variable-length quantity: at most four bytes, seven bits each.
    bool vlq(std::uint32_t& out) {
        // The high bit of a byte says that another follows: 0x81 0x48 gives 1 * 128 + 72 = 200. A
        // fourth byte with that bit still set fails the read.
        out = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = 0;
            if (!byte(b)) return false;
            out = (out << 7) | (b & 0x7Fu);
            if (!(b & 0x80u)) return true;
        }
        return false;
    }
    bool take(std::size_t count, std::string_view& out) {
        if (count > left()) return false;
        out = m_data.substr(m_pos, count);
        m_pos += count;
        return true;
    }

private:
    std::string_view m_data;
    std::size_t m_pos = 0;
};

MidiEvent event(MidiEvent::Kind kind, std::int64_t tick) {
    MidiEvent e;
    e.kind = kind;
    e.tick = tick;
    return e;
}

// Adds up the time steps into absolute ticks. Messages that are not kept must still be read at
// their full length, or the next time step would be taken from the wrong byte.
platform::Result<MidiTrack> read_track(std::string_view data, const std::string& where) {
    MidiTrack track;
    Bytes in(data);
    std::int64_t tick = 0;
    std::uint8_t running = 0;
    auto broken = [&](const char* what) {
        return platform::make_error(where, std::string(what) + " at byte " +
                                               std::to_string(in.position()));
    };
    while (!in.at_end()) {
        std::uint32_t delta = 0;
        if (!in.vlq(delta)) return broken("a time step that runs past the track's end");
        tick += delta;
        std::uint8_t status = 0;
        if (!in.byte(status)) return broken("an event cut off");
        if (status == 0xFF) {
            std::uint8_t type = 0;
            std::uint32_t length = 0;
            std::string_view body;
            if (!in.byte(type) || !in.vlq(length) || !in.take(length, body))
                return broken("a meta event longer than the track");
            if (type == 0x2F) break; // end of track
            if (type == 0x51 && body.size() == 3) {
                MidiEvent e = event(MidiEvent::Kind::Tempo, tick);
                // Highest byte first: 07 A1 20 is 500000 microseconds per quarter note, or 120
                // beats a minute.
                e.microsPerQuarter = (static_cast<std::uint8_t>(body[0]) << 16) |
                                     (static_cast<std::uint8_t>(body[1]) << 8) |
                                     static_cast<std::uint8_t>(body[2]);
                track.events.push_back(std::move(e));
            } else if (type == 0x03) {
                MidiEvent e = event(MidiEvent::Kind::TrackName, tick);
                e.text = std::string(body);
                // The first name that is not empty becomes the track's; later ones are kept as
                // events only.
                if (track.name.empty()) track.name = e.text;
                track.events.push_back(std::move(e));
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length = 0;
            std::string_view body;
            if (!in.vlq(length) || !in.take(length, body))
                return broken("a system-exclusive message longer than the track");
            // Running status ends here, so the next channel message must bring its own status
            // byte.
            running = 0;
            continue;
        }
        std::uint8_t first = 0;
        if (status < 0x80) {
            // With running status, a byte below 0x80 is already the first data byte and the last
            // channel status applies again. Zero can mean "none yet" because a stored status is at
            // least 0x80.
            if (running == 0) return broken("a data byte without a status");
            first = status;
            status = running;
        } else {
            if (status >= 0xF0) return broken("an unknown system message");
            running = status;
            if (!in.byte(first)) return broken("a message cut off");
        }
        const int kind = status & 0xF0;
        // Program change and channel pressure carry one data byte, the other channel messages two.
        const bool oneByte = kind == 0xC0 || kind == 0xD0;
        std::uint8_t second = 0;
        if (!oneByte && !in.byte(second)) return broken("a message cut off");
        if (kind == 0x90 || kind == 0x80) {
            MidiEvent e = event((kind == 0x90 && (second & 0x7F) != 0) ? MidiEvent::Kind::NoteOn
                                                                       : MidiEvent::Kind::NoteOff,
                                tick);
            e.key = first & 0x7F;
            e.channel = status & 0x0F;
            track.events.push_back(std::move(e));
        }
    }
    return track;
}

} // namespace

platform::Result<MidiFile> read_midi(std::string_view bytes, const std::string& file) {
    Bytes in(bytes);
    std::string_view tag;
    std::uint32_t length = 0;
    if (!in.take(4, tag) || tag != "MThd" || !in.big_endian(4, length) || length < 6)
        return platform::make_error(file, "not a MIDI file (no MThd header)");
    std::uint32_t format = 0, count = 0, division = 0;
    std::string_view header;
    if (!in.take(length, header)) return platform::make_error(file, "the MIDI header is cut off");
    // The length check above guarantees six bytes, so the three reads below cannot fail and their
    // result is dropped. Extra bytes of a longer header were already passed over by take().
    Bytes head(header);
    (void)(head.big_endian(2, format) && head.big_endian(2, count) && head.big_endian(2, division));
    if (format > 2)
        return platform::make_error(file, "MIDI format " + std::to_string(format) +
                                              " is not one of 0, 1, 2");
    MidiFile midi;
    midi.format = static_cast<int>(format);
    if (division & 0x8000u) {
        // SMPTE: frames per second (as a negative byte) times ticks per frame.
        const int fps = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
        // For example 0xE728 is 25 frames of 40 ticks, giving 1000 ticks per second.
        const int perFrame = static_cast<int>(division & 0xFF);
        midi.smpte = true;
        midi.division = fps * perFrame;
    } else {
        midi.division = static_cast<int>(division);
    }
    if (midi.division <= 0)
        return platform::make_error(file, "the MIDI header has no time division");

    while (!in.at_end() && midi.tracks.size() < count) {
        if (!in.take(4, tag) || !in.big_endian(4, length))
            return platform::make_error(file, "a MIDI chunk header is cut off");
        std::string_view body;
        // A last chunk that claims more than the file holds is read as far as it goes.
        if (!in.take(std::min<std::size_t>(length, in.left()), body)) break;
        // The body is already taken, so an unknown chunk is skipped whole, and it does not count
        // towards the header's number of tracks.
        if (tag != "MTrk") continue;
        auto track = read_track(body, file + ": track " + std::to_string(midi.tracks.size() + 1));
        if (!track) return track.error();
        midi.tracks.push_back(std::move(*track));
    }
    if (midi.tracks.empty()) return platform::make_error(file, "the MIDI file has no track");
    return midi;
}

} // namespace tapline::song_import
