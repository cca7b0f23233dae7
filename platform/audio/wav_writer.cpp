/*
 * Writes a float WAV file as a stream and reads such files back whole. open() puts down a 44-byte
 * header with no sound in it, write() appends samples and counts frames, and update_header() goes
 * back now and then to overwrite the two size fields. close() does that a last time, and the
 * destructor calls it too. read_wav() walks the chunks by their sizes until it meets the sound
 * data, so it also accepts files with other chunks in between.
 */
#include "wav_writer.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr std::uint16_t kFloatFormat = 3;
constexpr std::uint16_t kPcmFormat = 1;
constexpr long kRiffSizeAt = 4;
// 12 bytes of RIFF and WAVE, 24 of the format chunk and the 4 letters of \"data\" come before this
// size.
constexpr long kDataSizeAt = 40;
constexpr std::size_t kHeaderBytes = 44;

// Bytes are placed one by one, lowest first, as WAV wants them whatever the machine's own order.
void put16(unsigned char* at, std::uint16_t v) {
    at[0] = static_cast<unsigned char>(v & 0xff);
    at[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}

// Does not check the range: the caller makes sure that four bytes exist at `at`. The cast to
// unsigned char keeps bytes from 0x80 up from spreading their sign into the higher bits.
std::uint32_t get32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint16_t get16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Sizes beyond 4 GiB do not fit the format: they stay at the largest it holds.
std::uint32_t clamp32(std::uint64_t v) {
    return v > 0xffffffffull ? 0xffffffffu : static_cast<std::uint32_t>(v);
}

std::string describe_errno() {
    return std::strerror(errno);
}

} // namespace

WavWriter::WavWriter(std::FILE* file, std::filesystem::path path, int rate, int channels)
    : m_file(file), m_path(std::move(path)), m_rate(rate), m_channels(channels) {}

WavWriter::~WavWriter() {
    (void)close();
}

Result<std::unique_ptr<WavWriter>> WavWriter::open(const std::filesystem::path& file, int rate,
                                                   int channels) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return make_error(file.string(), "cannot write: " + describe_errno());
    // The writer owns the file from here on, so the error return below closes it through the
    // destructor.
    std::unique_ptr<WavWriter> writer(new WavWriter(out, file, rate, channels));
    std::array<unsigned char, kHeaderBytes> header{};
    std::memcpy(header.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 while there is no sound.
    put32(header.data() + 4, 36);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    put32(header.data() + 16, 16);
    put16(header.data() + 20, kFloatFormat);
    put16(header.data() + 22, static_cast<std::uint16_t>(channels));
    put32(header.data() + 24, static_cast<std::uint32_t>(rate));
    // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 4 = 352800.
    put32(header.data() + 28, static_cast<std::uint32_t>(rate * channels * 4));
    put16(header.data() + 32, static_cast<std::uint16_t>(channels * 4));
    put16(header.data() + 34, 32);
    std::memcpy(header.data() + 36, "data", 4);
    put32(header.data() + 40, 0);
    if (std::fwrite(header.data(), 1, header.size(), out) != header.size() || std::fflush(out))
        return make_error(file.string(), "cannot write: " + describe_errno());
    return writer;
}

// Each step runs only if those before it worked. m_frames_in_header moves on only after full
// success, so a failed update is tried again at the next write.
Status WavWriter::update_header() {
    const std::uint64_t bytes = m_frames * static_cast<std::uint64_t>(m_channels) * 4;
    unsigned char size[4];
    bool ok = std::fseek(m_file, kDataSizeAt, SEEK_SET) == 0;
    put32(size, clamp32(bytes));
    ok = ok && std::fwrite(size, 1, 4, m_file) == 4;
    ok = ok && std::fseek(m_file, kRiffSizeAt, SEEK_SET) == 0;
    put32(size, clamp32(bytes + 36));
    ok = ok && std::fwrite(size, 1, 4, m_file) == 4;
    // Back to the end, or the next samples would land on the header; the flush hands sizes and
    // samples to the system.
    ok = ok && std::fseek(m_file, 0, SEEK_END) == 0 && std::fflush(m_file) == 0;
    if (!ok) return make_error(m_path.string(), "cannot write: " + describe_errno());
    m_frames_in_header = m_frames;
    return Ok{};
}

Status WavWriter::write(const float* samples, std::size_t frames) {
    if (!m_file) return make_error(m_path.string(), "already closed");
    const std::size_t count = frames * static_cast<std::size_t>(m_channels);
    if (std::fwrite(samples, sizeof(float), count, m_file) != count)
        return make_error(m_path.string(), "cannot write: " + describe_errno());
    m_frames += frames;
    // At 44100 Hz the sizes are rewritten once 22050 frames or more have come in since the last
    // time.
    if (m_frames - m_frames_in_header >= static_cast<std::uint64_t>(m_rate / 2))
        return update_header();
    return Ok{};
}

Status WavWriter::write_silence(std::size_t frames) {
    static constexpr std::array<float, 1024> kZeros{};
    // Whole frames per block: 512 in stereo, so 3000 frames take five full writes and one of 440.
    const std::size_t per = kZeros.size() / static_cast<std::size_t>(m_channels);
    while (frames > 0) {
        const std::size_t n = std::min(frames, per);
        if (auto written = write(kZeros.data(), n); !written) return written;
        frames -= n;
    }
    return Ok{};
}

Status WavWriter::close() {
    // Makes a second call harmless, such as the destructor's after an explicit close().
    if (!m_file) return Ok{};
    Status status = update_header();
    // The file is closed even when the header update failed, and the first error is the one
    // reported.
    if (std::fclose(m_file) != 0 && status)
        status = make_error(m_path.string(), "cannot write: " + describe_errno());
    m_file = nullptr;
    return status;
}

Result<WavData> read_wav(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return make_error(file.string(), "cannot read");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") || bytes.compare(8, 4, "WAVE"))
        return make_error(file.string(), "not a WAV file");
    WavData data;
    int bits = 0;
    std::uint16_t format = 0;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        std::size_t size = get32(bytes, at + 4);
        const std::size_t body = at + 8;
        // A format chunk that is too short or cut off is passed over like an unknown one.
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            format = get16(bytes, body);
            data.channels = get16(bytes, body + 2);
            data.rate = static_cast<int>(get32(bytes, body + 4));
            bits = get16(bytes, body + 14);
        } else if (id == "data") {
            // A file cut short may hold less than its header says, so only the bytes present are
            // taken.
            size = std::min(size, bytes.size() - body);
            if (data.channels <= 0) return make_error(file.string(), "data before its format");
            if (format == kFloatFormat && bits == 32) {
                data.samples.resize(size / 4);
                std::memcpy(data.samples.data(), bytes.data() + body, data.samples.size() * 4);
            } else if (format == kPcmFormat && bits == 16) {
                data.samples.resize(size / 2);
                for (std::size_t i = 0; i < data.samples.size(); ++i)
                    data.samples[i] =
                        static_cast<float>(static_cast<std::int16_t>(get16(bytes, body + 2 * i))) /
                        32768.0f;
            } else {
                return make_error(file.string(), "only 32-bit float or 16-bit samples are read");
            }
            // Drops an incomplete last frame: 7 stereo samples become 6.
            data.samples.resize(data.samples.size() -
                                data.samples.size() % static_cast<std::size_t>(data.channels));
            return data;
        }
        // Chunks are padded to an even length and the size leaves the padding out: a body at 20 of
        // size 5 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    return make_error(file.string(), "no sound data");
}

} // namespace platform
