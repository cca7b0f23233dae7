/*
 * Finds a title and an artist in the opening bytes of a music file. The leading magic picks one
 * reader per container; the Ogg and FLAC readers only locate a comment block and hand it to the
 * shared Vorbis comment reader, while ID3v2 and RIFF are walked frame by frame or chunk by chunk.
 * Lengths come from the file, so each is compared with the bytes left before it is used. Damaged
 * or cut-off data ends the walk, and a missing tag is left empty. The first non-empty value found
 * for a field is kept.
 */
#include "songs/import/audio_tags.h"

#include <cstdint>
#include <optional>

#include "songs/import/text.h"

namespace tapline::song_import {

namespace {

// Only the first bytes are looked at: tags come before the sound in every format read here.
constexpr std::size_t kTagArea = 1u << 20;

// Does no bounds check: the caller makes sure that at + 4 bytes exist. The step through uint8_t
// matters where char is signed, as a byte from 0x80 up would otherwise spread its sign over the
// higher bits.
std::uint32_t little32(std::string_view b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

std::uint32_t big32(std::string_view b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
}

// ID3v2's size form with 7 bits used per byte: 00 00 02 01 is 2 * 128 + 1 = 257.
std::uint32_t synchsafe(std::string_view b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at]) & 0x7f) << 21 |
           std::uint32_t(std::uint8_t(b[at + 1]) & 0x7f) << 14 |
           std::uint32_t(std::uint8_t(b[at + 2]) & 0x7f) << 7 |
           std::uint32_t(std::uint8_t(b[at + 3]) & 0x7f);
}

// Expects a code point up to 0x10ffff that is no surrogate; from_utf16 filters those out. U+00E9
// takes the two-byte branch and becomes c3 a9.
void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

// Reads two bytes at a time up to the first zero unit. An odd byte at the end is ignored.
std::string from_utf16(std::string_view b, bool bigEndian) {
    std::string out;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        const std::uint32_t unit = bigEndian ? (std::uint8_t(b[i]) << 8 | std::uint8_t(b[i + 1]))
                                             : (std::uint8_t(b[i + 1]) << 8 | std::uint8_t(b[i]));
        if (unit == 0) break;
        if (unit >= 0xd800 && unit < 0xdc00 && i + 3 < b.size()) {
            const std::uint32_t low = bigEndian
                                          ? (std::uint8_t(b[i + 2]) << 8 | std::uint8_t(b[i + 3]))
                                          : (std::uint8_t(b[i + 3]) << 8 | std::uint8_t(b[i + 2]));
            if (low >= 0xdc00 && low < 0xe000) {
                // Each half carries 10 bits: d83d de00 gives 0x10000 + (0x3d << 10) + 0x200 =
                // 0x1f600. The extra step of 2 passes over the low half.
                append_utf8(out, 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
                i += 2;
                continue;
            }
        }
        if (unit >= 0xd800 && unit < 0xe000) continue; // a lone half: dropped
        append_utf8(out, unit);
    }
    return out;
}

// An ID3v2 text frame's value: its encoding byte, then the text.
std::string id3_text(std::string_view frame) {
    if (frame.empty()) return {};
    const char encoding = frame[0];
    std::string_view text = frame.substr(1);
    switch (encoding) {
    case 1: // UTF-16 with a byte-order mark
        if (text.size() >= 2 && std::uint8_t(text[0]) == 0xfe && std::uint8_t(text[1]) == 0xff)
            return from_utf16(text.substr(2), true);
        if (text.size() >= 2 && std::uint8_t(text[0]) == 0xff && std::uint8_t(text[1]) == 0xfe)
            return from_utf16(text.substr(2), false);
        // Without a mark the text is taken as little-endian.
        return from_utf16(text, false);
    case 2:
        return from_utf16(text, true);
    default: // Latin-1 (0) or UTF-8 (3), up to the first terminator
        return to_utf8(text.substr(0, text.find('\0')));
    }
}

AudioTags read_id3v2(std::string_view b) {
    AudioTags tags;
    if (b.size() < 10) return tags;
    const int version = std::uint8_t(b[3]);
    const std::uint8_t flags = std::uint8_t(b[5]);
    // Versions 3 and 4 only, and not a whole tag unsynchronised (rare, and its frames would
    // need undoing first).
    if ((version != 3 && version != 4) || (flags & 0x80)) return tags;
    // The stored size leaves out the 10-byte header. The end is held to the bytes at hand, so a
    // tag longer than the area read still gives its early frames.
    const std::size_t end = std::min<std::size_t>(b.size(), 10 + std::size_t(synchsafe(b, 6)));
    std::size_t at = 10;
    if (flags & 0x40) { // an extended header, skipped
        if (at + 4 > end) return tags;
        // Version 4 counts the size field's own four bytes; version 3 does not, hence the + 4.
        const std::size_t size = version == 4 ? synchsafe(b, at) : big32(b, at) + 4;
        at += size;
    }
    while (at + 10 <= end) {
        const std::string_view id = b.substr(at, 4);
        if (id[0] == '\0') break; // padding
        // Version 3 stores plain big-endian sizes: 257 is 00 00 01 01 there, but 00 00 02 01 in
        // version 4. Mixing them up would lose the place for frames of 128 bytes and more.
        const std::size_t size = version == 4 ? synchsafe(b, at + 4) : big32(b, at + 4);
        const std::size_t body = at + 10;
        // The loop condition keeps body <= end, so the subtraction cannot wrap. A frame running
        // past the end stops the walk, and the tags found so far are returned.
        if (size > end - body) break;
        if (id == "TIT2" && tags.title.empty()) tags.title = id3_text(b.substr(body, size));
        if (id == "TPE1" && tags.artist.empty()) tags.artist = id3_text(b.substr(body, size));
        at = body + size;
    }
    return tags;
}

// A Vorbis comment block (vendor string, then "KEY=value" entries), little-endian lengths.
AudioTags read_vorbis_comments(std::string_view b) {
    AudioTags tags;
    if (b.size() < 8) return tags;
    // Steps over the vendor string: with a vendor length of 10, the entry count is at byte 14 and
    // the first entry at 18.
    std::size_t at = 4 + std::size_t(little32(b, 0));
    if (at + 4 > b.size()) return tags;
    const std::uint32_t count = little32(b, at);
    at += 4;
    // The count is merely an upper bound: a false one ends with the data.
    for (std::uint32_t i = 0; i < count && at + 4 <= b.size(); ++i) {
        const std::size_t size = little32(b, at);
        at += 4;
        if (size > b.size() - at) break;
        const std::string_view entry = b.substr(at, size);
        at += size;
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) continue;
        // Field names are case-insensitive, so "TITLE" and "Title" both match.
        const std::string key = lower(entry.substr(0, equals));
        const std::string_view value = entry.substr(equals + 1);
        if (key == "title" && tags.title.empty()) tags.title = to_utf8(value);
        if (key == "artist" && tags.artist.empty()) tags.artist = to_utf8(value);
    }
    return tags;
}

// The second packet of an Ogg stream, put together from the first pages' segments: Vorbis's
// and Opus's comment header.
std::optional<std::string> second_ogg_packet(std::string_view b) {
    std::string packet;
    int packets = 0;
    std::size_t at = 0;
    while (at + 27 <= b.size() && b.substr(at, 4) == "OggS") {
        // A page has a 27-byte header whose last byte counts the segments, then one length byte
        // per segment, then the segments themselves.
        const std::size_t segments = std::uint8_t(b[at + 26]);
        std::size_t body = at + 27 + segments;
        if (body > b.size()) return std::nullopt;
        for (std::size_t s = 0; s < segments; ++s) {
            const std::size_t lace = std::uint8_t(b[at + 27 + s]);
            if (body + lace > b.size()) return std::nullopt;
            // Packet 0 is the identification header, so bytes are gathered only once it has ended.
            if (packets == 1) packet.append(b.substr(body, lace));
            body += lace;
            // A segment under 255 bytes ends its packet: 600 bytes are stored as 255, 255, 90, and
            // 510 as 255, 255, 0. As the count and the gathered bytes outlive the page loop, a
            // packet may run over several pages.
            if (lace < 255 && ++packets == 2) return packet;
        }
        at = body;
    }
    return std::nullopt;
}

AudioTags read_ogg(std::string_view b) {
    const auto packet = second_ogg_packet(b);
    if (!packet) return {};
    // A view into the local packet, which lives until the reader has copied out its values.
    const std::string_view p = *packet;
    if (p.substr(0, 7) == "\x03vorbis") return read_vorbis_comments(p.substr(7));
    if (p.substr(0, 8) == "OpusTags") return read_vorbis_comments(p.substr(8));
    return {};
}

AudioTags read_flac(std::string_view b) {
    std::size_t at = 4;
    while (at + 4 <= b.size()) {
        const std::uint8_t head = std::uint8_t(b[at]);
        // The low 24 bits are the block's size; the top byte holds its type and the last-block
        // flag.
        const std::size_t size = big32(b, at) & 0xffffff;
        at += 4;
        if (size > b.size() - at) break;
        // Tested before the last-block flag, since the comment block may itself be the last.
        if ((head & 0x7f) == 4) return read_vorbis_comments(b.substr(at, size));
        if (head & 0x80) break; // the last metadata block
        at += size;
    }
    return {};
}

AudioTags read_riff_info(std::string_view b) {
    AudioTags tags;
    // Skips "RIFF", the overall size and "WAVE".
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string_view id = b.substr(at, 4);
        const std::size_t size = little32(b, at + 4);
        const std::size_t body = at + 8;
        if (size > b.size() - body) break;
        if (id == "LIST" && size >= 4 && b.substr(body, 4) == "INFO") {
            std::size_t sub = body + 4;
            while (sub + 8 <= body + size) {
                const std::string_view key = b.substr(sub, 4);
                const std::size_t length = little32(b, sub + 4);
                if (length > body + size - sub - 8) break;
                const std::string_view value = b.substr(sub + 8, length);
                // Cut at the first zero byte, which ends the text in such a chunk.
                const std::string text = to_utf8(value.substr(0, value.find('\0')));
                if (key == "INAM" && tags.title.empty()) tags.title = text;
                if (key == "IART" && tags.artist.empty()) tags.artist = text;
                // Chunks start at even offsets, and the padding byte is not in the length: 5 bytes
                // of text take 8 + 5 + 1 = 14.
                sub += 8 + length + (length & 1);
            }
            // The first INFO list settles it, even if it named nothing.
            return tags;
        }
        at = body + size + (size & 1);
    }
    return tags;
}

} // namespace

// The size test for WAVE comes first because substr throws when its start lies past the end. The
// tests that start at 0 need no such guard.
AudioTags read_audio_tags(std::string_view bytes) {
    const std::string_view b = bytes.substr(0, kTagArea);
    if (b.substr(0, 3) == "ID3") return read_id3v2(b);
    if (b.substr(0, 4) == "OggS") return read_ogg(b);
    if (b.substr(0, 4) == "fLaC") return read_flac(b);
    if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WAVE")
        return read_riff_info(b);
    return {};
}

} // namespace tapline::song_import
