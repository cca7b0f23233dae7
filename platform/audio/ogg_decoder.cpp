/*
 * Checks an Ogg Vorbis file held in memory and decodes it to interleaved float samples.
 * decode_ogg_file() reads the whole file and passes it to decode_ogg_memory(), which first runs
 * check_pages() over the raw bytes and then lets vorbisfile read the same bytes through the
 * MemoryStream callbacks. Failures come back as errors that carry the where text, and samples
 * decoded before a failure are dropped.
 */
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
    // Not owned: the buffer must outlive the OggVorbis_File that reads through this stream.
    std::string_view bytes;
    std::size_t position = 0;
};

std::size_t read_stream(void* out, std::size_t size, std::size_t count, void* source) {
    auto& stream = *static_cast<MemoryStream*>(source);
    const std::size_t wanted = size * count;
    // position never passes the end, since seek_stream() refuses such targets, so the subtraction
    // cannot wrap. At the end n is 0, which vorbisfile takes as end of file.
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
    // The end itself is a valid target, as vorbisfile seeks there to learn the length. A refused
    // seek leaves position alone.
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
        // libogg returns 1 for a whole page with a good checksum, 0 when it needs more bytes and a
        // negative value when it had to skip bytes to find a page.
        const int got = ogg_sync_pageout(&sync, &page);
        if (got < 0) {
            status = make_error(where, "corrupt data after byte " + std::to_string(consumed));
            break;
        }
        if (got == 0) {
            // Everything is fed and no whole page is left; a cut-off tail shows up below as
            // consumed being less than the size.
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
        // Insert comes before erase so that a stream whose only page is both first and last ends
        // up closed.
        if (ogg_page_bos(&page)) open_streams.insert(serial);
        if (ogg_page_eos(&page)) open_streams.erase(serial);
    }
    // Errors inside the loop break instead of returning, so that the libogg buffers are released
    // here.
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

} // namespace

ClipResult decode_ogg_memory(std::string_view bytes, std::string clip_name,
                             const std::string& where) {
    if (bytes.size() < 4 || bytes.substr(0, 4) != "OggS")
        return make_error(where, "not an Ogg file");
    if (auto pages = check_pages(bytes, where); !pages) return pages.error();

    MemoryStream stream{bytes};
    const ov_callbacks callbacks{read_stream, seek_stream, nullptr, tell_stream};
    OggVorbis_File file;
    if (int code = ov_open_callbacks(&stream, &file, nullptr, 0, callbacks); code < 0)
        return make_error(where, describe_open_error(code));
    // Created only after a successful open, it runs ov_clear() on every return below.
    struct Closer {
        OggVorbis_File* file;
        ~Closer() { ov_clear(file); }
    } closer{&file};

    const vorbis_info* info = ov_info(&file, -1);
    if (!info || info->channels < 1 || info->channels > 8 || info->rate < 1000 ||
        info->rate > 384000)
        return make_error(where, "unsupported channel count or sample rate");
    const int channels = info->channels;
    const long rate = info->rate;
    // At 44100 Hz this is 3600 * 44100 = 158,760,000 frames, whatever the channel count.
    const auto max_frames = static_cast<std::size_t>(kMaxClipSeconds * static_cast<double>(rate));

    std::vector<float> samples;
    // The reported total only sizes the reservation, capped at max_frames; the loop below enforces
    // the limit on what is really decoded.
    if (ogg_int64_t total = ov_pcm_total(&file, -1); total > 0)
        samples.reserve(std::min(static_cast<std::size_t>(total), max_frames) *
                        static_cast<std::size_t>(channels));
    // No link has index -1, so the first block's format is checked too.
    int current = -1;
    while (true) {
        float** pcm = nullptr;
        int link = 0;
        const long frames = ov_read_float(&file, &pcm, 4096, &link);
        if (frames == 0) break;
        if (frames < 0) return make_error(where, "corrupt audio data");
        if (link != current) {
            const vorbis_info* linked = ov_info(&file, link);
            if (!linked || linked->channels != channels || linked->rate != rate)
                return make_error(where, "chained streams of different formats");
            current = link;
        }
        // samples holds all channels, so the division gives frames: 96000 stereo samples are 48000
        // frames.
        if (samples.size() / static_cast<std::size_t>(channels) + static_cast<std::size_t>(frames) >
            max_frames)
            return make_error(where, "longer than " +
                                         std::to_string(static_cast<int>(kMaxClipSeconds)) +
                                         " seconds");
        const std::size_t base = samples.size();
        samples.resize(base +
                       static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
        // Taken after resize(), which may move the buffer. vorbisfile returns one array per
        // channel, and the loops interleave them: stereo comes out as left 0, right 0, left 1,
        // right 1.
        float* out = samples.data() + base;
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                *out++ = pcm[c][i];
    }
    if (samples.empty()) return make_error(where, "contains no audio");
    return AudioClip::make(std::move(clip_name), channels, static_cast<int>(rate),
                           std::move(samples));
}

ClipResult decode_ogg_file(const std::filesystem::path& file, std::string clip_name) {
    const std::string where = file.string();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return make_error(where, "not found");
    if (std::filesystem::is_directory(file, ec))
        return make_error(where, "is a folder, not a file");
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return make_error(where, std::string("cannot open: ") + std::strerror(errno));
    // The file was opened at its end, so tellg() is its size; a failed call gives -1, which
    // becomes 0.
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return make_error(where, "read failed");
    return decode_ogg_memory(bytes, std::move(clip_name), where);
}

} // namespace platform
