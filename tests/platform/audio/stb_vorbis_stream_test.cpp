#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "platform/audio/ogg_decoder.h"
#include "platform/audio/stb_vorbis_stream.h"
#include "platform/resources.h"
#include "tools/synth/ogg_writer.h"

using namespace platform;
namespace synth = tapline::synth;

namespace {

synth::Buffer chord(double seconds, int channels) {
    synth::Buffer buffer = synth::Buffer::silence(seconds, channels);
    for (std::size_t f = 0; f < buffer.frames(); ++f)
        for (int c = 0; c < channels; ++c) {
            const double t = static_cast<double>(f) / buffer.sample_rate;
            buffer.at(f, c) =
                static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 330 * t) +
                                   0.2 * std::sin(2 * std::numbers::pi * (495 + c) * t));
        }
    return buffer;
}

// Reads `frames` frames (or to the end) in pieces of `piece`.
template <class Stream>
std::vector<float> read_frames(Stream& stream, std::size_t frames, std::size_t piece) {
    std::vector<float> out(frames * static_cast<std::size_t>(stream.channels()));
    std::size_t done = 0;
    while (done < frames) {
        auto got = stream.read(out.data() + done * static_cast<std::size_t>(stream.channels()),
                               std::min(piece, frames - done));
        EXPECT_TRUE(got.ok());
        if (!got.ok() || *got == 0) break;
        done += *got;
    }
    out.resize(done * static_cast<std::size_t>(stream.channels()));
    return out;
}

float worst_difference(const std::vector<float>& a, const std::vector<float>& b) {
    float worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

} // namespace

// The browser decodes with stb_vorbis, the desktop with libvorbis: the same file must give the
// same samples, read on or after a seek (previews start mid-song), or notes and music would
// part in one of them.
TEST(StbVorbisStream, GivesTheSamplesLibvorbisGives) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        auto bytes = synth::encode_ogg_vorbis(chord(1.37, channels));
        ASSERT_TRUE(bytes.ok());
        auto expected = OggStream::open(*bytes, "mem");
        auto got = StbVorbisStream::open(*bytes, "mem");
        ASSERT_TRUE(expected.ok()) << expected.error().message;
        ASSERT_TRUE(got.ok()) << got.error().message;
        OggStream& vorbis = **expected;
        StbVorbisStream& stb = **got;
        EXPECT_EQ(stb.channels(), vorbis.channels());
        EXPECT_EQ(stb.sample_rate(), vorbis.sample_rate());
        ASSERT_EQ(stb.frame_count(), vorbis.frame_count());

        const auto all = static_cast<std::size_t>(vorbis.frame_count());
        const auto whole = read_frames(vorbis, all, 4096);
        const auto pieces = read_frames(stb, all, 1000);
        ASSERT_EQ(pieces.size(), whole.size());
        EXPECT_LT(worst_difference(pieces, whole), 1e-3f);
        EXPECT_EQ(stb.position(), vorbis.frame_count());

        for (std::uint64_t at :
             {std::uint64_t{0}, std::uint64_t{12345}, vorbis.frame_count() - 10}) {
            SCOPED_TRACE(at);
            ASSERT_TRUE(vorbis.seek(at).ok());
            ASSERT_TRUE(stb.seek(at).ok());
            EXPECT_EQ(stb.position(), at);
            const auto a = read_frames(vorbis, 2000, 512);
            const auto b = read_frames(stb, 2000, 512);
            ASSERT_EQ(b.size(), a.size());
            EXPECT_LT(worst_difference(a, b), 1e-3f);
        }
        ASSERT_TRUE(stb.seek(stb.frame_count()).ok());
        float sample = 0;
        auto at_end = stb.read(&sample, 1);
        ASSERT_TRUE(at_end.ok());
        EXPECT_EQ(*at_end, 0u);
    }
}

TEST(StbVorbisStream, RefusesDamagedFilesAsTheDesktopDoes) {
    auto good = synth::encode_ogg_vorbis(chord(1.0, 1));
    ASSERT_TRUE(good.ok());
    const std::string& bytes = *good;
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x55;
    std::string bad_header = bytes;
    bad_header[4] = 1; // an Ogg version that does not exist
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"garbage", "RIFF\x24\x00\x00\x00WAVEfmt garbage garbage"},
        {"cut inside a page", bytes.substr(0, bytes.size() / 2)},
        {"cut at a page boundary", bytes.substr(0, bytes.rfind("OggS"))},
        {"cut inside the first header", bytes.substr(0, 20)},
        {"flipped byte", flipped},
        {"trailing bytes", bytes + "junk"},
        {"bad page version", bad_header},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        auto desktop = decode_ogg_memory(content, "x", "song.ogg");
        auto browser = StbVorbisStream::open(content, "song.ogg");
        ASSERT_FALSE(desktop.ok());
        ASSERT_FALSE(browser.ok());
        // The desktop first says it is no Ogg file at all; past that the reasons are the same.
        if (content.substr(0, 4) == "OggS") {
            EXPECT_EQ(browser.error().message, desktop.error().message);
        }
    }
    // Found by fuzzing: a comment header whose count would take gigabytes (a negative size).
    auto huge = platform::read_file(std::filesystem::path(TAPLINE_SOURCE_DIR) /
                                    "fuzz/seeds/ogg/huge_table_request.ogg");
    ASSERT_TRUE(huge.ok());
    auto greedy = StbVorbisStream::open(*huge, "song.ogg");
    ASSERT_FALSE(greedy.ok());
    EXPECT_EQ(greedy.error().message, "song.ogg: damaged Vorbis header");
    EXPECT_FALSE(decode_ogg_memory(*huge, "x", "song.ogg").ok());
    // Found by fuzzing: stb_vorbis leaves a table allocated when a setup header fails after a
    // sparse codebook (the sanitizer build's leak check sees it).
    auto sparse = platform::read_file(std::filesystem::path(TAPLINE_SOURCE_DIR) /
                                      "fuzz/seeds/ogg/setup_error_after_sparse_book.ogg");
    ASSERT_TRUE(sparse.ok());
    EXPECT_FALSE(StbVorbisStream::open(*sparse, "song.ogg").ok());

    auto chained = StbVorbisStream::open(bytes + bytes, "song.ogg");
    ASSERT_FALSE(chained.ok());
    EXPECT_NE(chained.error().message.find("chained"), std::string::npos);
}
