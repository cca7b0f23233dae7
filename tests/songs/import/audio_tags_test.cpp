// A music file's own title and artist, read from its bytes as the browser's importer reads
// them: each format's tags, text encodings made UTF-8, and nothing read past a cut-short tag.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "songs/import/audio_analysis.h"
#include "songs/import/audio_tags.h"

namespace tapline::song_import {
namespace {

// Builds small music files in memory, byte by byte, and checks the title and artist that
// read_audio_tags finds in them. The integer helpers write the length fields, the container
// helpers wrap text in ID3, Vorbis comment and RIFF structures, and the first test feeds the
// results through one table of cases. A second test reads Ogg files from a system folder and
// compares their tags with those decode_mono reports; it is skipped where the folder is missing.
std::string le32(std::uint32_t v) {
    return {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
}
std::string be32(std::uint32_t v) {
    return {char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
}
// Seven bits a byte with the top bit clear, so 300 becomes 00 00 02 2c (2 * 128 + 44). Bits above
// the 28th are lost.
std::string synchsafe(std::uint32_t v) {
    return {char((v >> 21) & 0x7f), char((v >> 14) & 0x7f), char((v >> 7) & 0x7f), char(v & 0x7f)};
}

// The size is synchsafe in both versions and leaves out the ten header bytes. The zeros are
// appended as chars, since a "\0" literal would add nothing.
std::string id3(int version, const std::string& frames) {
    return std::string("ID3") + char(version) + '\0' + '\0' + synchsafe(frames.size()) + frames;
}
std::string id3_frame(int version, const std::string& id, const std::string& body) {
    return id + (version == 4 ? synchsafe(body.size()) : be32(body.size())) + '\0' + '\0' + body;
}
std::string comments(std::initializer_list<std::string> entries) {
    std::string out = le32(6) + "vendor" + le32(entries.size());
    for (const std::string& e : entries)
        out += le32(e.size()) + e;
    return out;
}
std::string riff(const std::string& info) {
    std::string list = "INFO" + info;
    std::string chunks = "fmt " + le32(0) + "LIST" + le32(list.size()) + list;
    return "RIFF" + le32(4 + chunks.size()) + "WAVE" + chunks;
}
// The stated size counts the closing zero but not the pad byte that keeps chunks at even offsets:
// "Tune" is stated as 5 and takes 6 bytes.
std::string info_entry(const std::string& id, const std::string& text) {
    std::string value = text + '\0';
    if (value.size() & 1) value += '\0';
    return id + le32(text.size() + 1) + value;
}

TEST(AudioTags, EachFormatsTitleAndArtist) {
    // Encoding byte 1, then the mark ff fe for little-endian. The explicit lengths keep the zero
    // bytes, at which a plain literal would end.
    const std::string utf16 = std::string("\x01\xff\xfe", 3) + std::string("S\0o\0n\0g\0\0\0", 10);
    // The mark fe ff puts the high byte first: b8 4c is U+B84C, eb a1 8c in UTF-8.
    const std::string utf16Korean = std::string("\x01\xfe\xff", 3) + std::string("\xb8\x4c", 2);
    // In the first FLAC row 0x84 is type 4 with the last-block bit set, and substr(1) cuts the
    // length to its three low bytes, here 42.
    struct Case {
        const char* what;
        std::string bytes;
        std::string title, artist;
    } cases[] = {
        {"ID3v2.3, Latin-1",
         id3(3, id3_frame(3, "TIT2", std::string("\0Caf\xe9", 5)) +
                    id3_frame(3, "TPE1", std::string("\0Band", 5))),
         "Caf\xc3\xa9", "Band"},
        {"ID3v2.4, UTF-8, then padding",
         id3(4, id3_frame(4, "TPE1", "\x03\xeb\x85\xb8\xeb\x9e\x98") + std::string(20, '\0')), "",
         "\xeb\x85\xb8\xeb\x9e\x98"},
        {"ID3v2.3, UTF-16 with its mark", id3(3, id3_frame(3, "TIT2", utf16)), "Song", ""},
        {"ID3v2.3, big-endian UTF-16", id3(3, id3_frame(3, "TIT2", utf16Korean)), "\xeb\xa1\x8c",
         ""},
        {"FLAC's comment block after another",
         "fLaC" + std::string("\x00\x00\x00\x02", 4) + "xx" + std::string("\x84", 1) +
             be32(comments({"artist=Duo", "TITLE=Rain"}).size()).substr(1) +
             comments({"artist=Duo", "TITLE=Rain"}),
         "Rain", "Duo"},
        {"WAV's INFO list", riff(info_entry("INAM", "Tune") + info_entry("IART", "Me")), "Tune",
         "Me"},
        {"a frame longer than its tag", id3(3, id3_frame(3, "TIT2", "\0Long").substr(0, 12)), "",
         ""},
        {"a comment count past the block",
         "fLaC" + std::string("\x84\x00\x00\x0e", 4) + le32(0) + le32(1000) + le32(4) + "a=b", "",
         ""},
        {"no tags at all", "RIFF", "", ""},
    };
    for (const Case& c : cases) {
        const AudioTags tags = read_audio_tags(c.bytes);
        EXPECT_EQ(tags.title, c.title) << c.what;
        EXPECT_EQ(tags.artist, c.artist) << c.what;
    }
}

// The same tags as libsndfile finds, the desktop's decoder, on real Ogg Vorbis files.
TEST(AudioTags, OggVorbisCommentsAsTheDesktopReadsThem) {
    const std::filesystem::path folder = "/usr/share/games/fretsonfire/data/songs/muldjord";
    if (!std::filesystem::exists(folder)) GTEST_SKIP() << folder << " is missing";
    int files = 0;
    for (const auto& song : std::filesystem::directory_iterator(folder)) {
        const auto file = song.path() / "song.ogg";
        if (!std::filesystem::exists(file)) continue;
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const AudioTags tags = read_audio_tags(bytes.str());
        auto decoded = decode_mono(file);
        ASSERT_TRUE(decoded) << decoded.error().message;
        // Without this, two empty titles would pass as equal.
        EXPECT_FALSE(tags.title.empty()) << file;
        EXPECT_EQ(tags.title, decoded->title) << file;
        EXPECT_EQ(tags.artist, decoded->artist) << file;
        ++files;
    }
    // A folder without any song.ogg must not pass.
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace tapline::song_import
