#include "ogg_probe.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Vorbis headers take a few kilobytes; a stream whose headers need more is not one to open.
constexpr std::size_t kMaxHeaderBytes = 1 << 20;
// The longest Ogg page: a 27-byte header, 255 lacing values and 255 segments of 255 bytes.
constexpr std::size_t kMaxPageBytes = 27 + 255 + 255 * 255;
constexpr std::size_t kChunk = 4096;

struct FileCloser {
    std::FILE* file;
    ~FileCloser() {
        if (file) std::fclose(file);
    }
};

// The libogg and libvorbis states of the header walk, released together.
struct HeaderState {
    HeaderState() {
        ogg_sync_init(&sync);
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~HeaderState() {
        if (stream_ready) ogg_stream_clear(&stream);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        ogg_sync_clear(&sync);
    }
    HeaderState(const HeaderState&) = delete;
    HeaderState& operator=(const HeaderState&) = delete;

    ogg_sync_state sync;
    ogg_stream_state stream;
    bool stream_ready = false;
    vorbis_info info;
    vorbis_comment comment;
};

Status read_headers(std::FILE* file, HeaderState& state, const std::string& where) {
    int headers = 0;
    std::size_t read = 0;
    while (headers < 3) {
        ogg_page page;
        const int got = ogg_sync_pageout(&state.sync, &page);
        if (got < 0) return make_error(where, "damaged Vorbis header (corrupt first pages)");
        if (got == 0) {
            if (read >= kMaxHeaderBytes)
                return make_error(where, "the Vorbis headers do not end within the first " +
                                             std::to_string(kMaxHeaderBytes) + " bytes");
            char* buffer = ogg_sync_buffer(&state.sync, kChunk);
            const std::size_t n = std::fread(buffer, 1, kChunk, file);
            if (n == 0)
                return make_error(where,
                                  std::ferror(file)
                                      ? "read failed"
                                      : "truncated: the file ends inside the Vorbis headers");
            ogg_sync_wrote(&state.sync, static_cast<long>(n));
            read += n;
            continue;
        }
        if (!state.stream_ready) {
            if (!ogg_page_bos(&page)) return make_error(where, "not an Ogg Vorbis stream");
            ogg_stream_init(&state.stream, ogg_page_serialno(&page));
            state.stream_ready = true;
        }
        // Pages of another stream multiplexed beside the first are not ours to check.
        if (ogg_page_serialno(&page) != state.stream.serialno) continue;
        ogg_stream_pagein(&state.stream, &page);
        while (headers < 3) {
            ogg_packet packet;
            const int out = ogg_stream_packetout(&state.stream, &packet);
            if (out == 0) break;
            if (out < 0) return make_error(where, "damaged Vorbis header (a packet is missing)");
            const int taken = vorbis_synthesis_headerin(&state.info, &state.comment, &packet);
            if (taken == OV_ENOTVORBIS && headers == 0)
                return make_error(where, "not an Ogg Vorbis stream");
            if (taken < 0) return make_error(where, "damaged Vorbis header");
            ++headers;
        }
    }
    if (state.info.channels < 1 || state.info.channels > 8 || state.info.rate < 1000 ||
        state.info.rate > 384000)
        return make_error(where, "unsupported channel count or sample rate");
    // The setup header's codebooks are only fully checked when a decoder is built from them.
    vorbis_dsp_state dsp;
    if (vorbis_synthesis_init(&dsp, &state.info) != 0)
        return make_error(where, "damaged Vorbis header (the decoder cannot be set up)");
    vorbis_dsp_clear(&dsp);
    return Ok{};
}

// The last page must end exactly at the end of the file and close its stream.
Status check_tail(std::FILE* file, std::uintmax_t size, const std::string& where) {
    const std::uintmax_t tail = 2 * kMaxPageBytes;
    const std::uintmax_t start = size > tail ? size - tail : 0;
    if (std::fseek(file, static_cast<long>(start), SEEK_SET) != 0)
        return make_error(where, "cannot seek: " + std::string(std::strerror(errno)));
    std::vector<char> bytes(static_cast<std::size_t>(size - start));
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return make_error(where, "read failed");

    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    std::uintmax_t offset = start;
    std::uintmax_t last_end = 0;
    bool found = false;
    bool ends_stream = false;
    while (true) {
        ogg_page page;
        const long n = ogg_sync_pageseek(&sync, &page);
        if (n == 0) break;
        if (n < 0) {
            offset += static_cast<std::uintmax_t>(-n); // not a page (or a damaged one)
            continue;
        }
        offset += static_cast<std::uintmax_t>(n);
        found = true;
        last_end = offset;
        ends_stream = ogg_page_eos(&page) != 0;
    }
    ogg_sync_clear(&sync);
    if (!found || last_end != size)
        return make_error(where, "truncated: the file does not end with a whole Ogg page (" +
                                     std::to_string(size) + " bytes, the last whole page ends " +
                                     (found ? "at byte " + std::to_string(last_end)
                                            : std::string("nowhere in the last pages")) +
                                     ")");
    if (!ends_stream) return make_error(where, "truncated: the stream ends without its last page");
    return Ok{};
}

} // namespace

Result<OggVorbisProbe> probe_ogg_vorbis(const fs::path& file, const std::string& where_given) {
    const std::string where = where_given.empty() ? file.string() : where_given;
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (!fs::exists(status)) return make_error(where, "not found");
    if (!fs::is_regular_file(status)) return make_error(where, "is not a regular file");
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return make_error(where, "cannot read its size: " + ec.message());

    FileCloser closer{std::fopen(file.c_str(), "rb")};
    if (!closer.file) return make_error(where, "cannot open: " + std::string(std::strerror(errno)));
    char magic[4] = {};
    if (std::fread(magic, 1, sizeof magic, closer.file) != sizeof magic ||
        std::memcmp(magic, "OggS", sizeof magic) != 0)
        return make_error(where, "not an Ogg file");
    std::rewind(closer.file);

    OggVorbisProbe probe;
    {
        HeaderState state;
        if (auto ok = read_headers(closer.file, state, where); !ok) return ok.error();
        probe.channels = state.info.channels;
        probe.sample_rate = state.info.rate;
    }
    if (auto ok = check_tail(closer.file, size, where); !ok) return ok.error();
    probe.bytes = size;
    return probe;
}

} // namespace platform
