// The WAV recording: what a reader sees of a file still being written (as a run killed late
// leaves it), and of one closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/audio/wav_writer.h"
#include "tests/support/test_engine.h"

using namespace platform;
namespace fs = std::filesystem;

TEST(WavWriter, AFileCutOffReadsAsFarAsItsHeaderWasKept) {
    const fs::path folder = tapline::testing::make_temp_folder("wav");
    const fs::path file = folder / "out.wav";
    auto writer = WavWriter::open(file, 1000, 2);
    ASSERT_TRUE(writer.ok()) << writer.error().message;
    std::vector<float> second(2000);
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<float>(i) / 4000.0f;
    ASSERT_TRUE((*writer)->write(second.data(), 1000).ok());
    ASSERT_TRUE((*writer)->write(second.data(), 300).ok());

    // Not closed: the header holds every whole half second written so far.
    auto open = read_wav(file);
    ASSERT_TRUE(open.ok()) << open.error().message;
    EXPECT_EQ(open->rate, 1000);
    EXPECT_EQ(open->channels, 2);
    EXPECT_GE(open->frames(), 1000u);
    EXPECT_EQ(open->samples[1999], second[1999]);

    ASSERT_TRUE((*writer)->write_silence(200).ok());
    ASSERT_TRUE((*writer)->close().ok());
    auto closed = read_wav(file);
    ASSERT_TRUE(closed.ok());
    EXPECT_EQ(closed->frames(), 1500u);
    EXPECT_EQ(closed->samples[2 * 1000 + 599], second[599]);
    EXPECT_EQ(closed->samples.back(), 0.0f);
    EXPECT_FALSE((*writer)->write(second.data(), 1).ok()) << "closed";

    std::ofstream(folder / "text.wav") << "not a sound";
    auto bad = read_wav(folder / "text.wav");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().message.find("text.wav"), std::string::npos);
    EXPECT_FALSE(WavWriter::open(folder / "missing" / "out.wav", 1000, 2).ok());
    fs::remove_all(folder);
}
