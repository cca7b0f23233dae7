// The quick check that keeps what is not a whole Ogg Vorbis file out of the music cache.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/audio/ogg_probe.h"
#include "platform/resources.h"
#include "tests/support/test_engine.h"
#include "tools/synth/ogg_writer.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

std::string tone_file(double seconds = 2.0) {
    tapline::synth::Buffer buffer = tapline::synth::Buffer::silence(seconds, 2);
    for (std::size_t f = 0; f < buffer.frames(); ++f)
        for (int c = 0; c < 2; ++c)
            buffer.at(f, c) = 0.4f * static_cast<float>(std::sin(0.05 * static_cast<double>(f)));
    return *tapline::synth::encode_ogg_vorbis(buffer);
}

// Gives the page at `at` the sequence number `sequence`, with its checksum made good again.
void renumber_page(std::string& bytes, std::size_t at, std::uint32_t sequence) {
    for (int i = 0; i < 4; ++i)
        bytes[at + 18 + static_cast<std::size_t>(i)] = static_cast<char>(sequence >> (8 * i));
    const std::size_t segments = static_cast<unsigned char>(bytes[at + 26]);
    std::size_t length = 27 + segments;
    for (std::size_t s = 0; s < segments; ++s)
        length += static_cast<unsigned char>(bytes[at + 27 + s]);
    for (int i = 0; i < 4; ++i)
        bytes[at + 22 + static_cast<std::size_t>(i)] = 0;
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        bytes[at + 22 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i));
}

class ProbeTest : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(folder); }
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path file = folder / name;
        std::ofstream(file, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    fs::path folder = tapline::testing::make_temp_folder("probe");
};

} // namespace

TEST_F(ProbeTest, AWholeFilePassesWithItsFormat) {
    std::string bytes = tone_file();
    auto probe = probe_ogg_vorbis(write("tone.ogg", bytes));
    ASSERT_TRUE(probe) << probe.error().message;
    EXPECT_EQ(probe->channels, 2);
    EXPECT_EQ(probe->sample_rate, 44100);
    EXPECT_EQ(probe->bytes, bytes.size());
}

TEST_F(ProbeTest, WhatCannotBeAWholeStreamIsNamedWithTheReason) {
    const std::string good = tone_file();
    const std::size_t last_page = good.rfind("OggS");
    // The second page holds the comment and setup headers; a flipped byte fails its checksum.
    std::string damaged_header = good;
    damaged_header[good.find("OggS", 4) + 60] ^= 0x40;
    // The headers followed at once by the last two pages: every page whole, the stream closed,
    // the audio between gone.
    const std::string longer = tone_file(20.0);
    const std::size_t audio = longer.find("OggS", longer.find("OggS", 4) + 4);
    const std::size_t last_two = longer.rfind("OggS", longer.rfind("OggS") - 1);
    ASSERT_LT(audio, last_two) << "the tone has pages between its headers and its last two";
    const std::string spliced = longer.substr(0, audio) + longer.substr(last_two);
    // The same, with the two pages renumbered to follow the headers: their sample positions
    // still claim the whole song.
    std::string renumbered = spliced;
    renumber_page(renumbered, audio, 2);
    renumber_page(renumbered, renumbered.find("OggS", audio + 4), 3);

    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty", "", "not an Ogg file"},
        {"a captive portal's page", "<!DOCTYPE html><html><body>Sign in</body></html>",
         "not an Ogg file"},
        {"junk after the capture pattern", "OggS" + std::string(200000, 'x'),
         "damaged Vorbis header"},
        {"only the first page", good.substr(0, good.find("OggS", 4)), "truncated"},
        {"damaged setup header", damaged_header, "damaged Vorbis header"},
        {"cut inside the last page", good.substr(0, good.size() - 100), "truncated"},
        {"cut at a page boundary", good.substr(0, last_page), "truncated"},
        {"junk after the last page", good + "<html>", "truncated"},
        {"headers spliced onto the last pages", spliced, "pages are missing"},
        {"the same, renumbered", renumbered, "more than the bytes before it can hold"},
        // Found by fuzzing: whole pages, but a comment count that would take gigabytes.
        {"a comment count past its header",
         *platform::read_file(fs::path(TAPLINE_SOURCE_DIR) /
                              "fuzz/seeds/ogg/huge_table_request.ogg"),
         "damaged Vorbis header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = write("case.ogg", c.bytes);
        auto probe = probe_ogg_vorbis(file);
        ASSERT_FALSE(probe);
        EXPECT_EQ(probe.error().message.rfind(file.string() + ": ", 0), 0u)
            << probe.error().message;
        EXPECT_NE(probe.error().message.find(c.reason), std::string::npos) << probe.error().message;
    }

    auto missing = probe_ogg_vorbis(folder / "none.ogg", "the download");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "the download: not found");
}
