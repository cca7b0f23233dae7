// OggStream over libvorbis (the desktop's decoder), reading the bytes in memory.

#include "ogg_decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// vorbisfile reads through these callbacks from the bytes in memory.
struct MemoryStream {
    // A view only, so the caller's bytes must outlive the stream.
    std::string_view bytes;
    // Stays within 0 and bytes.size(), which keeps the subtraction in read_stream from wrapping.
    std::size_t position = 0;
};

// Follows fread: copies what is left when less than asked remains, and returns whole items. With
// 10 bytes left, a request for 1 x 4096 copies 10 and returns 10; the next returns 0, which means
// the end.
std::size_t read_stream(void* out, std::size_t size, std::size_t count, void* source) {
    auto& stream = *static_cast<MemoryStream*>(source);
    const std::size_t wanted = size * count;
    const std::size_t n = std::min(wanted, stream.bytes.size() - stream.position);
    std::memcpy(out, stream.bytes.data() + stream.position, n);
    stream.position += n;
    return size == 0 ? 0 : n / size;
}

// Follows fseek, with SEEK_SET as the base of 0. A target equal to the size is allowed, since
// vorbisfile seeks to the end to learn the length; anything outside returns -1 and leaves the
// position alone.
int seek_stream(void* source, ogg_int64_t offset, int whence) {
    auto& stream = *static_cast<MemoryStream*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(stream.position);
    if (whence == SEEK_END) base = static_cast<ogg_int64_t>(stream.bytes.size());
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(stream.bytes.size())) return -1;
    stream.position = static_cast<std::size_t>(target);
    return 0;
}

long tell_stream(void* source) {
    return static_cast<long>(static_cast<MemoryStream*>(source)->position);
}

std::string describe_open_error(int code) {
    switch (code) {
    case OV_ENOTVORBIS:
        return "not an Ogg Vorbis stream";
    case OV_EBADHEADER:
        return "damaged Vorbis header";
    case OV_EVERSION:
        return "unsupported Vorbis version";
    case OV_EREAD:
        return "read error";
    default:
        return "cannot open the Vorbis stream (error " + std::to_string(code) + ")";
    }
}

} // namespace

// vorbisfile keeps the address of `source` for its callbacks, so State lives on the heap: moving
// the unique_ptr does not move it.
struct OggStream::State {
    MemoryStream source;
    OggVorbis_File file;
    std::string where;
    int link = -1;
};

OggStream::OggStream(std::unique_ptr<State> state) : m_state(std::move(state)) {}

OggStream::~OggStream() {
    // Runs before m_state is destroyed, while the source and the file it clears still exist.
    ov_clear(&m_state->file);
}

Result<std::unique_ptr<OggStream>> OggStream::open(std::string_view bytes,
                                                   const std::string& where) {
    auto state = std::make_unique<State>();
    state->source.bytes = bytes;
    state->where = where;
    // The close callback is null because the bytes belong to the caller and there is nothing to
    // close.
    const ov_callbacks callbacks{read_stream, seek_stream, nullptr, tell_stream};
    if (int code = ov_open_callbacks(&state->source, &state->file, nullptr, 0, callbacks); code < 0)
        return make_error(where, describe_open_error(code));
    // From here the stream owns the opened file and clears it.
    std::unique_ptr<OggStream> stream(new OggStream(std::move(state)));
    OggVorbis_File& file = stream->m_state->file;

    const vorbis_info* info = ov_info(&file, -1);
    if (!info || info->channels < 1 || info->channels > 8 || info->rate < 1000 ||
        info->rate > 384000)
        return make_error(where, "unsupported channel count or sample rate");
    // Link 0 is the one `info` describes. The later links must match it, because read()
    // interleaves with one channel count and reports one rate for the whole stream.
    for (int link = 1; link < ov_streams(&file); ++link) {
        const vorbis_info* linked = ov_info(&file, link);
        if (!linked || linked->channels != info->channels || linked->rate != info->rate)
            return make_error(where, "chained streams of different formats");
    }
    // Link -1 asks for the sum over all links, so the length limit applies to a chained file as a
    // whole.
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    if (total < 0) return make_error(where, "the length cannot be read");
    if (static_cast<double>(total) > kMaxClipSeconds * static_cast<double>(info->rate))
        return make_error(
            where, "longer than " + std::to_string(static_cast<int>(kMaxClipSeconds)) + " seconds");
    stream->m_channels = info->channels;
    stream->m_sample_rate = static_cast<int>(info->rate);
    stream->m_frame_count = static_cast<std::uint64_t>(total);
    return stream;
}

Result<std::size_t> OggStream::read(float* out, std::size_t frames) {
    std::size_t done = 0;
    const auto channels = static_cast<std::size_t>(m_channels);
    // One call may give fewer frames than wanted, so it repeats until the request is filled or the
    // stream ends. A result below `frames` therefore means the end, not an error.
    while (done < frames) {
        float** pcm = nullptr;
        int link = 0;
        // The cap also keeps the count within int, whatever size the caller asks for.
        const int wanted = static_cast<int>(std::min<std::size_t>(frames - done, 4096));
        const long got = ov_read_float(&m_state->file, &pcm, wanted, &link);
        if (got == 0) break;
        if (got < 0) return make_error(m_state->where, "corrupt audio data");
        // libvorbis hands out one array per channel; the output is interleaved. In stereo with
        // 1024 frames done, writing goes on at float 2048 as left, right, left, right.
        float* to = out + done * channels;
        for (long i = 0; i < got; ++i)
            for (std::size_t c = 0; c < channels; ++c)
                *to++ = pcm[c][i];
        done += static_cast<std::size_t>(got);
        m_position += static_cast<std::uint64_t>(got);
    }
    return done;
}

Status OggStream::seek(std::uint64_t frame) {
    // A frame past the end becomes the end itself, where the next read returns 0.
    frame = std::min(frame, m_frame_count);
    if (int code = ov_pcm_seek(&m_state->file, static_cast<ogg_int64_t>(frame)); code < 0)
        return make_error(m_state->where, "cannot seek to frame " + std::to_string(frame) +
                                              " (error " + std::to_string(code) + ")");
    m_position = frame;
    return Ok{};
}

} // namespace platform
