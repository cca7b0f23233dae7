/*
 * Encodes generated sine tones to Ogg Vorbis, decodes them again and compares length, pitch and
 * level, so no recorded sound is needed. The failure cases cut or alter one good encoding and
 * expect an error that gives both the file and the reason. The last test goes through load_clip,
 * which looks a resource path up in a list of roots. The fixture's temporary folder holds the
 * files and is removed after each test.
 */
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "platform/audio/clip_loader.h"
#include "platform/audio/ogg_decoder.h"
#include "tests/support/test_engine.h"
#include "tools/synth/ogg_writer.h"

using namespace platform;
namespace synth = tapline::synth;
namespace fs = std::filesystem;

namespace {

// Each channel carries the same half-scale wave, so one expected pitch and one peak fit them both.
synth::Buffer sine(double hz, double seconds, int channels) {
    synth::Buffer buffer = synth::Buffer::silence(seconds, channels);
    for (std::size_t f = 0; f < buffer.frames(); ++f)
        for (int c = 0; c < channels; ++c)
            buffer.at(f, c) =
                0.5f *
                static_cast<float>(std::sin(2 * std::numbers::pi * hz * f / buffer.sample_rate));
    return buffer;
}

void write_bytes(const fs::path& file, std::string_view bytes) {
    // Binary mode keeps the bytes unchanged where newlines are translated. The stream is a
    // temporary, closed at the end of the statement, so the file is complete before a decoder
    // opens it.
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Frequency from the rising zero crossings of channel `c`.
double frequency(const AudioClip& clip, int c) {
    // Counts cycles and divides by seconds. A 440 Hz tone of 1.5 s has 660 cycles, so one crossing
    // lost at an edge shifts the result by only 0.67 Hz.
    int crossings = 0;
    for (std::size_t f = 1; f < clip.frame_count(); ++f)
        if (clip.sample(f - 1, c) < 0 && clip.sample(f, c) >= 0) ++crossings;
    return crossings / clip.length();
}

// One Ogg page whose stream is not Vorbis.
std::string other_codec_file() {
    ogg_stream_state stream;
    ogg_stream_init(&stream, 7);
    unsigned char head[] = "OpusHead\x01\x02\x00\x00\x80\xbb\x00\x00\x00\x00";
    // After the length come start of stream, end of stream, granule position and packet number.
    // sizeof minus one drops the literal's final NUL but keeps the zero bytes inside it.
    ogg_packet packet{head, sizeof(head) - 1, 1, 0, 0, 0};
    ogg_stream_packetin(&stream, &packet);
    unsigned char body[] = "payload";
    ogg_packet last{body, 7, 0, 1, 960, 1};
    ogg_stream_packetin(&stream, &last);
    std::string bytes;
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) {
        bytes.append(reinterpret_cast<char*>(page.header),
                     static_cast<std::size_t>(page.header_len));
        bytes.append(reinterpret_cast<char*>(page.body), static_cast<std::size_t>(page.body_len));
    }
    ogg_stream_clear(&stream);
    return bytes;
}

class DecodeTest : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder = tapline::testing::make_temp_folder("decode");
};

} // namespace

TEST_F(DecodeTest, RoundTripKeepsLengthAndPitch) {
    const fs::path file = folder / "tone.ogg";
    ASSERT_TRUE(synth::write_ogg_vorbis(file, sine(440, 1.5, 2)).ok());
    EXPECT_FALSE(fs::exists(folder / "tone.ogg.part"));

    auto clip = decode_ogg_file(file, "tone");
    ASSERT_TRUE(clip.ok()) << clip.error().message;
    EXPECT_EQ((*clip)->name(), "tone");
    EXPECT_EQ((*clip)->channels(), 2);
    EXPECT_EQ((*clip)->sample_rate(), 44100);
    EXPECT_EQ((*clip)->frame_count(), 66150u) << "Vorbis keeps the exact length";
    EXPECT_DOUBLE_EQ((*clip)->length(), 1.5);
    EXPECT_NEAR(frequency(**clip, 0), 440, 4);
    EXPECT_NEAR(frequency(**clip, 1), 440, 4);
    float top = 0;
    for (float s : (*clip)->samples())
        top = std::max(top, std::abs(s));
    EXPECT_NEAR(top, 0.5f, 0.05f);
}

TEST_F(DecodeTest, DamagedFilesNameTheFileAndTheReason) {
    auto good = synth::encode_ogg_vorbis(sine(660, 1.0, 1));
    ASSERT_TRUE(good.ok());
    const std::string& bytes = *good;
    // An Ogg page begins with "OggS", so this is where the last page starts, the one marked as the
    // end of the stream. Cutting here leaves whole pages only, and the missing end must still be
    // noticed.
    const std::size_t last_page = bytes.rfind("OggS");
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x55;

    struct Case {
        const char* name;
        std::string content; // nothing written when empty and `missing`
        bool missing;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"missing", "", true, "not found"},
        {"empty", "", false, "not an Ogg file"},
        {"garbage", "RIFF\x24\x00\x00\x00WAVEfmt garbage garbage", false, "not an Ogg file"},
        {"cut inside a page", bytes.substr(0, bytes.size() / 2), false, "truncated"},
        {"cut at a page boundary", bytes.substr(0, last_page), false, "truncated"},
        {"flipped byte", flipped, false, "corrupt"},
        {"other codec", other_codec_file(), false, "not an Ogg Vorbis stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / (std::string(c.name) + ".ogg");
        if (!c.missing) write_bytes(file, c.content);
        auto clip = decode_ogg_file(file, "x");
        ASSERT_FALSE(clip.ok());
        EXPECT_NE(clip.error().message.find(file.string()), std::string::npos)
            << clip.error().message;
        EXPECT_NE(clip.error().message.find(c.reason), std::string::npos) << clip.error().message;
    }
}

TEST_F(DecodeTest, ResourcePathsFindOggFilesInTheRoots) {
    fs::create_directories(folder / "second" / "Sounds");
    ASSERT_TRUE(
        synth::write_ogg_vorbis(folder / "second" / "Sounds" / "ding.ogg", sine(880, 0.2, 1)).ok());
    // The first root is never created, so the lookup has to pass over it to reach the second.
    Resources resources({folder / "first", folder / "second"});

    for (const char* path : {"Sounds/ding", "Sounds/ding.ogg"}) {
        auto clip = load_clip(resources, path);
        ASSERT_TRUE(clip.ok()) << clip.error().message;
        EXPECT_EQ((*clip)->name(), "ding");
    }
    auto missing = load_clip(resources, "Sounds/dong");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("Sounds/dong"), std::string::npos);
    // Joined to the second root, this leads back to the existing ding.ogg, so the refusal comes
    // from the climb out of the root, not from a missing file.
    EXPECT_FALSE(load_clip(resources, "../second/Sounds/ding").ok());
}
