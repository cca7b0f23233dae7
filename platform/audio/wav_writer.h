#pragma once
// Writing sound to a WAV file: 32-bit float samples, as the mixer makes them. The header's
// sizes are brought up to date every half second of sound, so a file cut off by a killed run
// still reads as what was written until then. Not thread-safe: one writer thread.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/result.h"

namespace platform {

class WavWriter {
public:
    static Result<std::unique_ptr<WavWriter>> open(const std::filesystem::path& file, int rate,
                                                   int channels);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // `frames` frames of interleaved samples.
    Status write(const float* samples, std::size_t frames);
    Status write_silence(std::size_t frames);
    // Completes the header and closes the file; later writes fail.
    Status close();

    std::uint64_t frames_written() const { return m_frames; }

private:
    WavWriter(std::FILE* file, std::filesystem::path path, int rate, int channels);
    Status update_header();

    std::FILE* m_file;
    std::filesystem::path m_path;
    int m_rate;
    int m_channels;
    std::uint64_t m_frames = 0;
    std::uint64_t m_frames_in_header = 0;
};

// The samples of a WAV file written by WavWriter (tests and tools): 32-bit float or 16-bit PCM.
struct WavData {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};
Result<WavData> read_wav(const std::filesystem::path& file);

} // namespace platform
