/*
 * Turns a whole Ogg Vorbis file in memory into one AudioClip of interleaved floats. Cheap checks
 * on the signature, size and pages come first, then stb_vorbis opens the bytes and its format is
 * checked before any audio is decoded. Samples are gathered chunk by chunk under a length limit,
 * and the decoder's error state is read after the last chunk to tell a normal end from a failure.
 * The finished buffer is moved into the clip.
 */
#include "stb_vorbis_decoder.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/audio/ogg_pages.h"

// Third-party code, compiled with our warnings turned off for it alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>
#pragma GCC diagnostic pop

namespace platform {

namespace {

// Groups stb_vorbis's open errors into the short reasons users see; codes without a phrase keep
// their number.
std::string describe_error(int code) {
    switch (code) {
    case VORBIS_invalid_first_page:
    case VORBIS_missing_capture_pattern:
        return "not an Ogg Vorbis stream";
    case VORBIS_invalid_setup:
    case VORBIS_invalid_stream_structure_version:
    case VORBIS_incorrect_stream_serial_number:
        return "damaged Vorbis header";
    case VORBIS_unexpected_eof:
        return "truncated";
    case VORBIS_outofmem:
        return "out of memory";
    default:
        return "cannot open the Vorbis stream (error " + std::to_string(code) + ")";
    }
}

} // namespace

ClipResult decode_vorbis_with_stb(std::string_view bytes, std::string clip_name,
                                  const std::string& where) {
    if (bytes.size() < 4 || bytes.substr(0, 4) != "OggS")
        return make_error(where, "not an Ogg file");
    // stb_vorbis takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return make_error(where, "too large");
    auto pages = check_ogg_pages(bytes, where);
    if (!pages) return pages.error();
    if (pages->streams > 1)
        return make_error(where, "chained Ogg streams are not supported by this decoder");

    int error = 0;
    stb_vorbis* vorbis =
        stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()), &error, nullptr);
    if (!vorbis) return make_error(where, describe_error(error));
    // Closes the decoder on each return from here on, errors included.
    struct Closer {
        stb_vorbis* vorbis;
        ~Closer() { stb_vorbis_close(vorbis); }
    } closer{vorbis};

    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    // Checked before use: the channel count divides the sample count below, and the rate sets the
    // frame limit.
    if (info.channels < 1 || info.channels > 8 || info.sample_rate < 1000 ||
        info.sample_rate > 384000)
        return make_error(where, "unsupported channel count or sample rate");
    const auto channels = static_cast<std::size_t>(info.channels);
    const auto max_frames =
        static_cast<std::size_t>(kMaxClipSeconds * static_cast<double>(info.sample_rate));

    std::vector<float> samples;
    // Only a hint to avoid regrowing, and 0 when the length is unknown. The cap keeps a wrong
    // length in the file from reserving more than the longest clip allowed.
    if (unsigned total = stb_vorbis_stream_length_in_samples(vorbis); total > 0)
        samples.reserve(std::min<std::size_t>(total, max_frames) * channels);
    constexpr std::size_t kChunkFrames = 4096;
    while (true) {
        const std::size_t base = samples.size();
        // Grows by a full chunk, lets the decoder write into it, then trims to what came. In
        // stereo, with 8192 floats held and 1000 frames returned, the size goes to 16384 and back
        // to 10192.
        samples.resize(base + kChunkFrames * channels);
        const int frames =
            stb_vorbis_get_samples_float_interleaved(vorbis, info.channels, samples.data() + base,
                                                     static_cast<int>(kChunkFrames * channels));
        samples.resize(base + static_cast<std::size_t>(std::max(frames, 0)) * channels);
        if (frames <= 0) break;
        // Tested after each chunk, so an overlong file is given up at most one chunk past the
        // limit.
        if (samples.size() / channels > max_frames)
            return make_error(where, "longer than " +
                                         std::to_string(static_cast<int>(kMaxClipSeconds)) +
                                         " seconds");
    }
    // Zero frames can mean the end or a failure, so the error code decides. Running out of bytes
    // counts as the end here, as check_ogg_pages has already passed the pages.
    if (int code = stb_vorbis_get_error(vorbis);
        code != VORBIS__no_error && code != VORBIS_unexpected_eof)
        return make_error(where, "corrupt audio data");
    if (samples.empty()) return make_error(where, "contains no audio");
    samples.shrink_to_fit();
    return AudioClip::make(std::move(clip_name), info.channels, static_cast<int>(info.sample_rate),
                           std::move(samples));
}

} // namespace platform
