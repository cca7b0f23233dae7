#include "stb_vorbis_stream.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "platform/audio/ogg_decoder.h"
#include "platform/audio/ogg_pages.h"

namespace {

// stb_vorbis sizes its tables from the stream's headers, with int arithmetic that a damaged
// header can overflow (a size of gigabytes, or a negative one), and leaks on some of its error
// paths. Its allocations during an open go through a ledger of ours: a request past the bound
// fails as out of memory, and what a failed open leaves behind is freed.
struct StbLedger {
    static constexpr std::size_t kMostBytes = 32u << 20; // our music needs about 190 KB
    std::vector<std::pair<void*, std::size_t>> blocks;
    std::size_t bytes = 0;
};
thread_local StbLedger* t_ledger = nullptr;

void* stb_malloc(std::size_t size) {
    StbLedger* ledger = t_ledger;
    if (!ledger) return std::malloc(size); // opens are the only place it allocates
    if (size > StbLedger::kMostBytes - ledger->bytes) return nullptr;
    void* block = std::malloc(size);
    if (!block) return nullptr;
    ledger->blocks.emplace_back(block, size);
    ledger->bytes += size;
    return block;
}

void stb_free(void* block) {
    if (!block) return;
    if (StbLedger* ledger = t_ledger) {
        auto it = std::find_if(ledger->blocks.begin(), ledger->blocks.end(),
                               [&](const auto& entry) { return entry.first == block; });
        if (it != ledger->blocks.end()) {
            ledger->bytes -= it->second;
            ledger->blocks.erase(it);
        }
    }
    std::free(block);
}

} // namespace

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
#define malloc(size) stb_malloc(size)
#define free(block) stb_free(block)
#include <stb/stb_vorbis.h>
#undef malloc
#undef free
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
        return "its Vorbis headers ask for more memory than a song needs";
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
    StbLedger ledger;
    t_ledger = &ledger;
    stb_vorbis* vorbis =
        stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()), &error, nullptr);
    t_ledger = nullptr;
    if (!vorbis) {
        for (const auto& [block, size] : ledger.blocks)
            std::free(block);
        return make_error(where, describe_error(error));
    }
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
