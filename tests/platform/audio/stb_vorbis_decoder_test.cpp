/*
 * Chords synthesized in memory are encoded to Ogg Vorbis and given to both decode_vorbis_with_stb
 * and decode_ogg_memory, whose results must agree. For good files that means the same format and
 * length, with samples equal within a small tolerance; for damaged ones, the same error text. Two
 * streams joined end to end are tried on the stb_vorbis side alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/audio/ogg_decoder.h"
#include "platform/audio/stb_vorbis_decoder.h"
#include "tools/synth/ogg_writer.h"

using namespace platform;
namespace synth = tapline::synth;

namespace {

// The second tone is 495 Hz in channel 0 and 496 Hz in channel 1, so swapped channels would show.
// The amplitudes add up to at most 0.5, which leaves room below clipping.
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

} // namespace

// The browser decodes with stb_vorbis, the desktop with libvorbis: the same file must give the
// same clip, or notes and music would part in one of them.
TEST(StbVorbisDecoder, GivesTheClipLibvorbisGives) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        auto bytes = synth::encode_ogg_vorbis(chord(1.37, channels));
        ASSERT_TRUE(bytes.ok());
        auto expected = decode_ogg_memory(*bytes, "x", "mem");
        auto got = decode_vorbis_with_stb(*bytes, "x", "mem");
        ASSERT_TRUE(expected.ok()) << expected.error().message;
        ASSERT_TRUE(got.ok()) << got.error().message;
        EXPECT_EQ((*got)->channels(), (*expected)->channels());
        EXPECT_EQ((*got)->sample_rate(), (*expected)->sample_rate());
        // Asserted rather than expected, because the loop below uses one index for both clips.
        ASSERT_EQ((*got)->frame_count(), (*expected)->frame_count());
        float worst = 0;
        for (std::size_t i = 0; i < (*got)->samples().size(); ++i)
            worst = std::max(worst, std::abs((*got)->samples()[i] - (*expected)->samples()[i]));
        EXPECT_LT(worst, 1e-3f);
    }
}

TEST(StbVorbisDecoder, RefusesDamagedFilesForTheSameReasons) {
    auto good = synth::encode_ogg_vorbis(chord(1.0, 1));
    ASSERT_TRUE(good.ok());
    const std::string& bytes = *good;
    std::string flipped = bytes;
    // XOR with a nonzero value changes the byte whatever it was, and the length stays the same, so
    // only the content can give the damage away.
    flipped[bytes.size() / 2] ^= 0x55;
    std::string bad_header = bytes;
    bad_header[4] = 1; // an Ogg version that does not exist
    // Cutting at the last "OggS" drops exactly the final page: what remains is whole pages, but
    // the stream never reaches its end. 20 bytes is less than the 27 fixed bytes of an Ogg page
    // header.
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
        auto expected = decode_ogg_memory(content, "x", "song.ogg");
        auto got = decode_vorbis_with_stb(content, "x", "song.ogg");
        ASSERT_FALSE(expected.ok());
        ASSERT_FALSE(got.ok());
        // The whole text is compared, so both calls must be given the same file name.
        EXPECT_EQ(got.error().message, expected.error().message);
    }
    auto chained = decode_vorbis_with_stb(bytes + bytes, "x", "song.ogg");
    ASSERT_FALSE(chained.ok());
    EXPECT_NE(chained.error().message.find("chained"), std::string::npos);
}
