#include "ogg_probe.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/audio/ogg_pages.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Vorbis headers take a few kilobytes; a stream whose headers need more is not one to open.
constexpr std::size_t kMaxHeaderBytes = 1 << 20;
// The longest Ogg page: a 27-byte header, 255 lacing values and 255 segments of 255 bytes.
constexpr std::size_t kMaxPageBytes = 27 + 255 + 255 * 255;

// The smallest Ogg page: its header alone.
constexpr std::size_t kMinPageBytes = 27;

// Where the Vorbis headers end, and what the pages after them must agree with.
struct StreamStart {
    std::uint32_t serial = 0;
    std::uint32_t last_sequence = 0; // of the page that ends the headers
    std::uintmax_t end = 0;          // the byte after that page
    std::int64_t max_samples_per_packet = 0;
};

struct FileCloser {
    std::FILE* file;
    ~FileCloser() {
        if (file) std::fclose(file);
    }
};

bool is_vorbis_header(std::string_view packet, char type) {
    return packet.size() >= 7 && packet[0] == type && packet.substr(1, 6) == "vorbis";
}

// The identification header: version 0, channels, rate, block sizes 64 to 8192 (small first),
// then the framing bit.
Status check_identification(std::string_view packet, OggVorbisProbe& probe,
                            const std::string& where) {
    if (!is_vorbis_header(packet, 1)) return make_error(where, "not an Ogg Vorbis stream");
    if (packet.size() != 30) return make_error(where, "damaged Vorbis header");
    if (read_u32(packet, 7) != 0) return make_error(where, "unsupported Vorbis version");
    probe.channels = static_cast<unsigned char>(packet[11]);
    probe.sample_rate = static_cast<long>(read_u32(packet, 12));
    const auto blocks = static_cast<unsigned char>(packet[28]);
    const int small = blocks & 0x0F, large = blocks >> 4;
    if (small < 6 || large > 13 || small > large || (packet[29] & 1) == 0)
        return make_error(where, "damaged Vorbis header");
    if (probe.channels < 1 || probe.channels > 8 || probe.sample_rate < 1000 ||
        probe.sample_rate > 384000)
        return make_error(where, "unsupported channel count or sample rate");
    return Ok{};
}

Status read_headers(std::FILE* file, OggVorbisProbe& probe, StreamStart& start,
                    const std::string& where) {
    std::string bytes;
    std::size_t at = 0;
    OggPacketReader reader;
    while (reader.packets().size() < 3) {
        OggPage page;
        const OggPageStatus read = read_ogg_page(std::string_view(bytes).substr(at), page);
        if (read == OggPageStatus::Corrupt)
            return make_error(where, "damaged Vorbis header (corrupt first pages)");
        if (read == OggPageStatus::CutOff) {
            if (bytes.size() >= kMaxHeaderBytes)
                return make_error(where, "the Vorbis headers do not end within the first " +
                                             std::to_string(kMaxHeaderBytes) + " bytes");
            char chunk[4096];
            const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
            if (n == 0)
                return make_error(where,
                                  std::ferror(file)
                                      ? "read failed"
                                      : "truncated: the file ends inside the Vorbis headers");
            bytes.append(chunk, n);
            continue;
        }
        if (at == 0 && !page.begins_stream) return make_error(where, "not an Ogg Vorbis stream");
        if (at == 0) start.serial = page.serial;
        reader.add(page);
        at += page.length;
        if (page.serial == start.serial) start.last_sequence = page.sequence;
        if (reader.packets().size() >= 1) {
            if (auto ok = check_identification(reader.packets()[0], probe, where); !ok) return ok;
            // A packet gives at most half the long block: 2^(upper nibble of byte 28) / 2.
            const int large = static_cast<unsigned char>(reader.packets()[0][28]) >> 4;
            start.max_samples_per_packet = std::int64_t{1} << (large - 1);
        }
    }
    start.end = at;
    if (!is_vorbis_header(reader.packets()[1], 3) || !is_vorbis_header(reader.packets()[2], 5))
        return make_error(where, "damaged Vorbis header");
    return check_vorbis_comment(reader.packets()[1], where);
}

// Packets that end on a page: each lacing value under 255 ends one.
std::int64_t packets_ending_on(const OggPage& page) {
    std::int64_t count = 0;
    for (char value : page.lacing)
        if (static_cast<unsigned char>(value) < 255) ++count;
    return count;
}

// The first whole page of the tail, at `offset`, against the headers: the pages its number
// says come between must fit in the bytes between, and the samples its position claims must
// fit in the packets that could precede it. Audio cut out of the middle (headers spliced onto
// the last pages) fails here.
Status check_tail_start(const OggPage& page, std::uintmax_t offset, const StreamStart& start,
                        const std::string& where) {
    if (page.sequence <= start.last_sequence)
        return make_error(where, "damaged: page " + std::to_string(page.sequence) +
                                     " follows the headers' page " +
                                     std::to_string(start.last_sequence));
    const std::uintmax_t missing = page.sequence - start.last_sequence - 1;
    const std::uintmax_t gap = offset - start.end;
    if (missing * kMinPageBytes > gap)
        return make_error(where, "truncated: " + std::to_string(missing) +
                                     " pages are missing before byte " + std::to_string(offset) +
                                     " (" + std::to_string(gap) + " bytes are there)");
    const std::int64_t packets = static_cast<std::int64_t>(gap) + packets_ending_on(page);
    if (page.granule > packets * start.max_samples_per_packet)
        return make_error(where, "truncated: page " + std::to_string(page.sequence) + " ends at " +
                                     std::to_string(page.granule) +
                                     " samples, more than the bytes before it can hold");
    return Ok{};
}

// The last page must end exactly at the end of the file and close its stream, and the audio
// pages before it must follow the headers without a gap.
Status check_tail(std::FILE* file, std::uintmax_t size, const StreamStart& stream,
                  const std::string& where) {
    const std::uintmax_t tail = 2 * kMaxPageBytes;
    const std::uintmax_t start = size > tail ? size - tail : 0;
    if (std::fseek(file, static_cast<long>(start), SEEK_SET) != 0)
        return make_error(where, "cannot seek: " + std::string(std::strerror(errno)));
    std::string bytes(static_cast<std::size_t>(size - start), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return make_error(where, "read failed");
    // From the first place a whole page begins: the tail may start inside one.
    std::size_t at = 0;
    std::size_t last_end = 0;
    bool found = false;
    bool ends_stream = false;
    std::optional<std::uint32_t> previous_sequence;
    while (at < bytes.size()) {
        OggPage page;
        if (read_ogg_page(std::string_view(bytes).substr(at), page) != OggPageStatus::Whole) {
            const std::size_t next = bytes.find("OggS", at + 1);
            if (next == std::string::npos) break;
            at = next;
            previous_sequence.reset();
            continue;
        }
        const std::uintmax_t offset = start + at;
        if (page.serial == stream.serial && offset >= stream.end) {
            if (!previous_sequence) {
                if (auto ok = check_tail_start(page, offset, stream, where); !ok) return ok;
            } else if (page.sequence != *previous_sequence + 1) {
                return make_error(where, "damaged: page " + std::to_string(page.sequence) +
                                             " follows page " + std::to_string(*previous_sequence));
            }
            previous_sequence = page.sequence;
        }
        at += page.length;
        found = true;
        last_end = at;
        ends_stream = page.ends_stream;
    }
    if (!found || start + last_end != size)
        return make_error(where, "truncated: the file does not end with a whole Ogg page (" +
                                     std::to_string(size) + " bytes, the last whole page ends " +
                                     (found ? "at byte " + std::to_string(start + last_end)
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
    StreamStart stream;
    if (auto ok = read_headers(closer.file, probe, stream, where); !ok) return ok.error();
    if (auto ok = check_tail(closer.file, size, stream, where); !ok) return ok.error();
    probe.bytes = size;
    return probe;
}

} // namespace platform
