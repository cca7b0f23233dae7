#include "ogg_decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

namespace platform {

namespace {

// vorbisfile reads through these callbacks from the bytes in memory.
struct MemoryStream {
    std::string_view bytes;
    std::size_t position = 0;
};

std::size_t read_stream(void* out, std::size_t size, std::size_t count, void* source) {
    auto& stream = *static_cast<MemoryStream*>(source);
    const std::size_t wanted = size * count;
    const std::size_t n = std::min(wanted, stream.bytes.size() - stream.position);
    std::memcpy(out, stream.bytes.data() + stream.position, n);
    stream.position += n;
    return size == 0 ? 0 : n / size;
}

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

// Walks every page: CRCs must hold, nothing may trail the last page, and every logical stream
// that begins must also end (its last page carries the end-of-stream flag).
Status check_pages(std::string_view bytes, const std::string& where) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::set<long> open_streams;
    std::size_t fed = 0;
    std::size_t consumed = 0; // bytes of whole pages so far
    Status status = Ok{};
    while (status.ok()) {
        ogg_page page;
        const int got = ogg_sync_pageout(&sync, &page);
        if (got < 0) {
            status = make_error(where, "corrupt data after byte " + std::to_string(consumed));
            break;
        }
        if (got == 0) {
            if (fed == bytes.size()) break;
            const std::size_t chunk = std::min<std::size_t>(65536, bytes.size() - fed);
            char* buffer = ogg_sync_buffer(&sync, static_cast<long>(chunk));
            std::memcpy(buffer, bytes.data() + fed, chunk);
            ogg_sync_wrote(&sync, static_cast<long>(chunk));
            fed += chunk;
            continue;
        }
        consumed += static_cast<std::size_t>(page.header_len + page.body_len);
        const long serial = ogg_page_serialno(&page);
        if (ogg_page_bos(&page)) open_streams.insert(serial);
        if (ogg_page_eos(&page)) open_streams.erase(serial);
    }
    ogg_sync_clear(&sync);
    if (!status.ok()) return status;
    if (consumed < bytes.size())
        return make_error(where, "truncated: the last page is cut off after byte " +
                                     std::to_string(consumed));
    if (!open_streams.empty())
        return make_error(where, "truncated: the stream ends without its last page");
    return Ok{};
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

// The file's bytes, or why they cannot be read.
Result<std::string> read_file(const std::filesystem::path& file) {
    const std::string where = file.string();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return make_error(where, "not found");
    if (std::filesystem::is_directory(file, ec))
        return make_error(where, "is a folder, not a file");
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return make_error(where, std::string("cannot open: ") + std::strerror(errno));
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return make_error(where, "read failed");
    return bytes;
}

// Checks what every loaded clip must be, then opens it.
Result<std::unique_ptr<OggStream>> open_checked(std::string_view bytes, const std::string& where) {
    if (bytes.size() < 4 || bytes.substr(0, 4) != "OggS")
        return make_error(where, "not an Ogg file");
    if (auto pages = check_pages(bytes, where); !pages) return pages.error();
    auto stream = OggStream::open(bytes, where);
    if (!stream) return stream.error();
    if ((*stream)->frame_count() == 0) return make_error(where, "contains no audio");
    return stream;
}

} // namespace

struct OggStream::State {
    MemoryStream source;
    OggVorbis_File file;
    std::string where;
    int link = -1;
};

OggStream::OggStream(std::unique_ptr<State> state) : m_state(std::move(state)) {}

OggStream::~OggStream() {
    ov_clear(&m_state->file);
}

Result<std::unique_ptr<OggStream>> OggStream::open(std::string_view bytes,
                                                   const std::string& where) {
    auto state = std::make_unique<State>();
    state->source.bytes = bytes;
    state->where = where;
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
    for (int link = 1; link < ov_streams(&file); ++link) {
        const vorbis_info* linked = ov_info(&file, link);
        if (!linked || linked->channels != info->channels || linked->rate != info->rate)
            return make_error(where, "chained streams of different formats");
    }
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
    while (done < frames) {
        float** pcm = nullptr;
        int link = 0;
        const int wanted = static_cast<int>(std::min<std::size_t>(frames - done, 4096));
        const long got = ov_read_float(&m_state->file, &pcm, wanted, &link);
        if (got == 0) break;
        if (got < 0) return make_error(m_state->where, "corrupt audio data");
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
    frame = std::min(frame, m_frame_count);
    if (int code = ov_pcm_seek(&m_state->file, static_cast<ogg_int64_t>(frame)); code < 0)
        return make_error(m_state->where, "cannot seek to frame " + std::to_string(frame) +
                                              " (error " + std::to_string(code) + ")");
    m_position = frame;
    return Ok{};
}

namespace {

ClipResult decode_all(OggStream& ogg, std::string clip_name, const std::string& where) {
    const auto channels = static_cast<std::size_t>(ogg.channels());
    std::vector<float> samples(static_cast<std::size_t>(ogg.frame_count()) * channels);
    std::size_t frames = 0;
    while (true) {
        if (frames * channels == samples.size()) samples.resize(samples.size() + 4096 * channels);
        auto got = ogg.read(samples.data() + frames * channels, samples.size() / channels - frames);
        if (!got) return got.error();
        if (*got == 0) break;
        frames += *got;
    }
    samples.resize(frames * channels);
    if (samples.empty()) return make_error(where, "contains no audio");
    return AudioClip::make(std::move(clip_name), ogg.channels(), ogg.sample_rate(),
                           std::move(samples));
}

} // namespace

ClipResult decode_ogg_memory(std::string_view bytes, std::string clip_name,
                             const std::string& where) {
    auto stream = open_checked(bytes, where);
    if (!stream) return stream.error();
    return decode_all(**stream, std::move(clip_name), where);
}

ClipResult decode_ogg_file(const std::filesystem::path& file, std::string clip_name) {
    auto bytes = read_file(file);
    if (!bytes) return bytes.error();
    return decode_ogg_memory(*bytes, std::move(clip_name), file.string());
}

ClipResult load_ogg_memory(std::string bytes, std::string clip_name, const std::string& where) {
    auto encoded = std::make_shared<const std::string>(std::move(bytes));
    auto stream = open_checked(*encoded, where);
    if (!stream) return stream.error();
    OggStream& ogg = **stream;
    const double seconds =
        static_cast<double>(ogg.frame_count()) / static_cast<double>(ogg.sample_rate());
    if (seconds <= kDecodeWholeSeconds) return decode_all(**stream, std::move(clip_name), where);
    return AudioClip::make_encoded(std::move(clip_name), ogg.channels(), ogg.sample_rate(),
                                   static_cast<std::size_t>(ogg.frame_count()), std::move(encoded));
}

ClipResult load_ogg_file(const std::filesystem::path& file, std::string clip_name) {
    auto bytes = read_file(file);
    if (!bytes) return bytes.error();
    return load_ogg_memory(std::move(*bytes), std::move(clip_name), file.string());
}

} // namespace platform
