#pragma once
// Checks the page structure of an Ogg file without decoding it: every page starts with its
// capture pattern and carries a good checksum, nothing trails the last page, and every logical
// stream that begins also ends. For decoders that do not check this themselves.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

struct OggPageSummary {
    std::size_t pages = 0;
    // Logical streams begun; more than one is a chained (or multiplexed) file.
    std::size_t streams = 0;
};

// `where` names the bytes in errors ("corrupt data after byte N", "truncated: ...").
Result<OggPageSummary> check_ogg_pages(std::string_view bytes, const std::string& where);

// One page, as read from the bytes that hold it.
struct OggPage {
    std::size_t length = 0; // header and body
    std::uint32_t serial = 0;
    std::uint32_t sequence = 0; // the page's number in its stream, from 0
    // The stream's sample count at the end of the last packet that ends on this page; -1 when
    // no packet ends on it.
    std::int64_t granule = -1;
    bool begins_stream = false;
    bool ends_stream = false;
    std::string_view lacing; // the segment table: packets end at a value under 255
    std::string_view body;
};

enum class OggPageStatus { Whole, CutOff, Corrupt };

// Reads the page at the start of `bytes` into `page`, its checksum checked: CutOff when the
// bytes end inside it, Corrupt when they do not begin with a page.
OggPageStatus read_ogg_page(std::string_view bytes, OggPage& page);

// The packets of the first logical stream, assembled page by page; pages of another stream are
// passed over.
class OggPacketReader {
public:
    void add(const OggPage& page);
    const std::vector<std::string>& packets() const { return m_packets; }

private:
    std::optional<std::uint32_t> m_serial;
    std::string m_partial;
    std::vector<std::string> m_packets;
};

// The Vorbis comment header (the second packet): every length in it (vendor, comment count,
// each comment) lies within the packet. Decoders size their allocations from these lengths.
Status check_vorbis_comment(std::string_view packet, const std::string& where);

// The little-endian 32-bit number at `at` (four bytes must be there), as Ogg and Vorbis store them.
std::uint32_t read_u32(std::string_view bytes, std::size_t at);

} // namespace platform
