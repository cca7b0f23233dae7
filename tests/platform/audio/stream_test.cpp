// Encoded clips: the streaming decoder, the feeder's rings and the renderer playing from them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "platform/audio/ogg_decoder.h"
#include "platform/audio/stream_feeder.h"
#include "tests/platform/audio/audio_test_support.h"
#include "tools/synth/ogg_writer.h"

using namespace platform;
namespace synth = tapline::synth;
namespace fs = std::filesystem;

namespace {

// A chirp with a different tone per channel, so that any frame or channel mix-up shows.
synth::Buffer chirp(double seconds, int channels) {
    // The phase (220 + 110c + 40t)t makes the pitch rise by 80 Hz a second: channel 0 goes from
    // 220 Hz to 300 Hz after one second. Sound read from the wrong place therefore differs from
    // what was expected.
    synth::Buffer buffer = synth::Buffer::silence(seconds, channels);
    for (std::size_t f = 0; f < buffer.frames(); ++f) {
        const double t = static_cast<double>(f) / buffer.sample_rate;
        for (int c = 0; c < channels; ++c)
            buffer.at(f, c) =
                0.4f *
                static_cast<float>(std::sin(2 * std::numbers::pi * (220 + 110 * c + 40 * t) * t));
    }
    return buffer;
}

// The input for a streaming test together with its reference.
struct Encoded {
    std::string bytes;
    std::shared_ptr<const AudioClip> whole; // the same file decoded at once
};

// The reference is decoded from the encoded bytes, not taken from the chirp: Vorbis is lossy, so
// only another decode of the same bytes can be compared for exact equality.
Encoded encode(double seconds, int channels) {
    auto bytes = synth::encode_ogg_vorbis(chirp(seconds, channels));
    EXPECT_TRUE(bytes.ok());
    auto whole = decode_ogg_memory(*bytes, "whole", "chirp");
    EXPECT_TRUE(whole.ok());
    return {*bytes, *whole};
}

// Takes a position and a count in frames and returns interleaved samples: in stereo, 2 frames from
// frame 100 are samples 200 to 203. The range must lie within the clip.
std::vector<float> frames_of(const AudioClip& clip, std::size_t from, std::size_t count) {
    const auto channels = static_cast<std::size_t>(clip.channels());
    auto all = clip.samples();
    return {all.begin() + static_cast<std::ptrdiff_t>(from * channels),
            all.begin() + static_cast<std::ptrdiff_t>((from + count) * channels)};
}

} // namespace

TEST(OggStream, PiecesAndSeeksGiveTheSamplesOfTheWholeDecode) {
    const Encoded song = encode(3.0, 2);
    auto opened = OggStream::open(song.bytes, "chirp");
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    OggStream& stream = **opened;
    ASSERT_EQ(stream.frame_count(), song.whole->frame_count());
    EXPECT_EQ(stream.channels(), 2);

    std::vector<float> read;
    // The uneven sizes make reads begin and end at odd places, down to a single frame. Together
    // they are 15133 frames, far less than the 3 s clip, so each read can be expected to return
    // its full count.
    for (std::size_t piece : {1000u, 37u, 4096u, 1u, 9999u}) {
        std::vector<float> out(piece * 2);
        auto got = stream.read(out.data(), piece);
        ASSERT_TRUE(got.ok());
        ASSERT_EQ(*got, piece);
        read.insert(read.end(), out.begin(), out.end());
    }
    EXPECT_EQ(read, frames_of(*song.whole, 0, read.size() / 2)) << "pieces join up exactly";

    const std::size_t length = song.whole->frame_count();
    // The first target goes back to the start after the reads above. The last, length - 300, is
    // the furthest place from which 300 frames can still be read, and it leaves the stream exactly
    // at its end for the check that follows.
    for (std::size_t frame :
         {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{44100}, length - 300}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(stream.seek(frame).ok());
        std::vector<float> out(300 * 2);
        ASSERT_EQ(*stream.read(out.data(), 300), 300u);
        EXPECT_EQ(out, frames_of(*song.whole, frame, 300)) << "seeks are sample-exact";
    }
    std::vector<float> out(64);
    EXPECT_EQ(*stream.read(out.data(), 32), 0u) << "nothing after the end";
    ASSERT_TRUE(stream.seek(length + 1000).ok());
    EXPECT_EQ(stream.position(), length) << "a seek past the end stops at the end";
}

TEST(OggStream, MusicStaysEncodedAndShortSoundsAreDecoded) {
    const fs::path folder = tapline::testing::make_temp_folder("stream");
    // One length below the limit and one above it, so both ways of loading are taken whatever the
    // limit is set to.
    for (double seconds : {1.0, kDecodeWholeSeconds + 2}) {
        SCOPED_TRACE(seconds);
        const fs::path file = folder / "sound.ogg";
        ASSERT_TRUE(synth::write_ogg_vorbis(file, chirp(seconds, 2)).ok());
        auto clip = load_ogg_file(file, "sound");
        ASSERT_TRUE(clip.ok()) << clip.error().message;
        EXPECT_EQ((*clip)->frame_count(), static_cast<std::size_t>(std::llround(seconds * 44100)));
        const bool music = seconds > kDecodeWholeSeconds;
        EXPECT_EQ((*clip)->is_encoded(), music);
        if (music) {
            EXPECT_EQ((*clip)->memory_size(), fs::file_size(file)) << "its file, no more";
        }
    }
    // Damage is found when loading, as for decoded clips.
    auto bytes = synth::encode_ogg_vorbis(chirp(kDecodeWholeSeconds + 2, 1));
    ASSERT_TRUE(bytes.ok());
    // This clip is long enough to stay encoded, yet the missing half must be reported by the load
    // itself and not later during playback.
    std::string cut = bytes->substr(0, bytes->size() / 2);
    auto damaged = load_ogg_memory(cut, "cut", "cut.ogg");
    ASSERT_FALSE(damaged.ok());
    EXPECT_NE(damaged.error().message.find("truncated"), std::string::npos);
    fs::remove_all(folder);
}

TEST(StreamFeeder, RingsLoopAcrossTheEndAndStopWithoutLoop) {
    const Encoded song = encode(1.0, 2);
    auto clip = AudioClip::make_encoded("song", 2, 44100, song.whole->frame_count(),
                                        std::make_shared<const std::string>(song.bytes));
    const std::size_t length = clip->frame_count();
    // With Inline the test does the filling itself through fill_now(), so what the rings hold at
    // each step does not depend on timing.
    StreamFeeder feeder(FeedMode::Inline);

    // Both slots start 100 frames before the end, so a read of 300 frames has to cross it.
    StreamSlot* looping = feeder.start(clip, length - 100, true);
    StreamSlot* once = feeder.start(clip, length - 100, false);
    ASSERT_TRUE(looping && once);
    feeder.fill_now();
    std::vector<float> out(300 * 2);
    // Positions keep counting past the end instead of wrapping: length + 50 means clip frame 50 on
    // its second pass. These 300 frames are the clip's last 100 and then its first 200.
    EXPECT_EQ(looping->read(length - 100, 300, out.data()), 300u);
    std::vector<float> expected = frames_of(*song.whole, length - 100, 100);
    std::vector<float> start = frames_of(*song.whole, 0, 200);
    expected.insert(expected.end(), start.begin(), start.end());
    EXPECT_EQ(out, expected) << "frame u is the clip's frame u mod its length";

    EXPECT_EQ(once->read(length - 100, 300, out.data()), 100u);
    // In stereo, sample 199 is the right channel of frame 99, the last one the clip has; sample
    // 200 belongs to the first frame after it.
    EXPECT_EQ(out[199], expected[199]);
    EXPECT_EQ(out[200], 0.0f) << "silence after the end";

    // The ring refills as it is read.
    const std::size_t held = looping->buffered();
    // consume_until takes an absolute position, not a count. The 300 frames read above were still
    // in the ring, so moving 10000 frames on from the start position frees exactly 10000.
    looping->consume_until(length - 100 + 10000);
    EXPECT_EQ(looping->buffered(), held - 10000);
    feeder.fill_now();
    EXPECT_GT(looping->buffered(), held - 10000);
    // This is the position just consumed up to, the oldest frame still held: length - 100 + 10000
    // is length + 9900, clip frame 9900.
    EXPECT_EQ(looping->read(length + 9900, 2, out.data()), 2u);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), frames_of(*song.whole, 9900, 2));

    // The slots are counted only after another fill_now(), which gives the feeder a pass in which
    // to take back what was released.
    looping->release();
    once->release();
    feeder.fill_now();
    EXPECT_EQ(feeder.busy_slots(), 0u);
}

TEST(StreamFeeder, ABadStreamPlaysAsSilence) {
    // make_encoded takes these bytes along with a made-up length, and start() still hands out a
    // slot; the error appears on the first fill, as a message on stderr naming the clip.
    auto garbage = std::make_shared<const std::string>(std::string(5000, 'x'));
    auto clip = AudioClip::make_encoded("bad", 2, 44100, 44100, garbage);
    StreamFeeder feeder(FeedMode::Inline);
    StreamSlot* slot = feeder.start(clip, 0, true);
    ASSERT_NE(slot, nullptr);
    testing::internal::CaptureStderr();
    feeder.fill_now();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("bad"), std::string::npos) << said;
    // Filled with ones, so that the zeros below prove read() wrote silence over the whole buffer
    // even though it reports 0 frames.
    std::vector<float> out(20, 1.0f);
    EXPECT_EQ(slot->read(0, 10, out.data()), 0u);
    EXPECT_EQ(out, std::vector<float>(20, 0.0f));
    slot->release();
    feeder.fill_now();
    EXPECT_EQ(feeder.busy_slots(), 0u);
}

// The renderer makes the same samples from an encoded clip as from the decoded one, through
// its loop, a pause and a resume.
TEST(StreamedPlayback, SoundsAsTheDecodedClip) {
    const Encoded song = encode(1.5, 2);
    auto encoded = AudioClip::make_encoded("song", 2, 44100, song.whole->frame_count(),
                                           std::make_shared<const std::string>(song.bytes));
    // Each run builds its own fixture, so the two clips are played from the same starting state
    // and by the same script.
    auto render = [&](std::shared_ptr<const AudioClip> clip) {
        tapline::testing::SourceFixture f;
        f.mixer().set_rendering(Rendering::Offline);
        f.source.set_clip(clip);
        f.source.set_loop(Loop::On);
        f.source.play();
        std::vector<float> all;
        std::vector<float> frame(960 * 2);
        // 120 blocks of 960 frames at 48000 Hz make 2.4 s. Without the ten blocks between pause
        // and resume, 2.2 s remain, longer than the 1.5 s clip, so the loop point is passed. The
        // clip's 44100 Hz also has to be converted to the output rate.
        for (int k = 0; k < 120; ++k) {
            if (k == 60) f.source.pause();
            if (k == 70) f.source.resume();
            // The time is read before the step, so a pause or resume made in this round comes
            // ahead of the block mixed for it.
            const double now = f.t.engine().time().time();
            f.mixer().mix_timed(frame.data(), 960, 2, 48000, now, 1.0);
            all.insert(all.end(), frame.begin(), frame.end());
            f.t.step();
        }
        f.mixer().set_rendering(Rendering::Off);
        return all;
    };
    const std::vector<float> decoded = render(song.whole);
    EXPECT_EQ(render(encoded), decoded);
    // Two silent runs would be equal as well, so the peak must come near the chirp's amplitude of
    // 0.4.
    float top = 0;
    for (float s : decoded)
        top = std::max(top, std::abs(s));
    EXPECT_GT(top, 0.3f) << "not silence";
}
