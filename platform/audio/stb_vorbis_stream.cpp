#include "stb_vorbis_stream.h"

#include <algorithm>
#include <limits>

#include "platform/audio/ogg_decoder.h"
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

Result<std::unique_ptr<StbVorbisStream>> StbVorbisStream::open(std::string_view bytes,
                                                               const std::string& where) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return make_error(where, "too large");
    auto pages = check_ogg_pages(bytes, where);
    if (!pages) return pages.error();
    if (pages->streams > 1)
        return make_error(where, "chained Ogg streams are not supported by this decoder");
    // stb_vorbis trusts the comment header's lengths: a damaged one asks it for gigabytes.
    OggPacketReader reader;
    for (std::string_view rest = bytes; reader.packets().size() < 2;) {
        OggPage page;
        if (read_ogg_page(rest, page) != OggPageStatus::Whole) break;
        reader.add(page);
        rest.remove_prefix(page.length);
    }
    if (reader.packets().size() >= 2)
        if (auto comment = check_vorbis_comment(reader.packets()[1], where); !comment)
            return comment.error();
    int error = 0;
    stb_vorbis* vorbis =
        stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()), &error, nullptr);
    if (!vorbis) return make_error(where, describe_error(error));
    std::unique_ptr<StbVorbisStream> stream(new StbVorbisStream);
    stream->m_vorbis = vorbis; // closed by the stream from here
    stream->m_where = where;
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    if (info.channels < 1 || info.channels > 8 || info.sample_rate < 1000 ||
        info.sample_rate > 384000)
        return make_error(where, "unsupported channel count or sample rate");
    const unsigned total = stb_vorbis_stream_length_in_samples(vorbis);
    if (static_cast<double>(total) > kMaxClipSeconds * static_cast<double>(info.sample_rate))
        return make_error(
            where, "longer than " + std::to_string(static_cast<int>(kMaxClipSeconds)) + " seconds");
    stream->m_channels = info.channels;
    stream->m_sample_rate = static_cast<int>(info.sample_rate);
    stream->m_frame_count = total;
    return stream;
}

StbVorbisStream::~StbVorbisStream() {
    if (m_vorbis) stb_vorbis_close(m_vorbis);
}

Result<std::size_t> StbVorbisStream::read(float* out, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(m_channels);
    std::size_t done = 0;
    while (done < frames && m_position < m_frame_count) {
        const std::size_t wanted = std::min<std::size_t>(frames - done, 4096);
        const int got = stb_vorbis_get_samples_float_interleaved(
            m_vorbis, m_channels, out + done * channels, static_cast<int>(wanted * channels));
        // Ending before the stream's length means the audio data could not be decoded.
        if (got <= 0) return make_error(m_where, "corrupt audio data");
        done += static_cast<std::size_t>(got);
        m_position += static_cast<std::uint64_t>(got);
    }
    return done;
}

Status StbVorbisStream::seek(std::uint64_t frame) {
    frame = std::min(frame, m_frame_count);
    // stb_vorbis cannot seek onto the end itself; nothing is read from there anyway.
    if (frame < m_frame_count && !stb_vorbis_seek(m_vorbis, static_cast<unsigned>(frame)))
        return make_error(m_where, "cannot seek to frame " + std::to_string(frame));
    m_position = frame;
    return Ok{};
}

} // namespace platform
