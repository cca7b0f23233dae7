/*
 * Splits Ogg data into pages and packets and checks that their lengths and checksums hold
 * together. check_ogg_pages() calls read_ogg_page() again and again, each time where the last page
 * ended, while OggPacketReader::add() expects pages already read, in file order. A page's lacing
 * and body are views into the caller's bytes and live no longer than those; assembled packets are
 * copies.
 */
#include "ogg_pages.h"

#include <array>
#include <cstdint>
#include <set>

namespace platform {

namespace {

constexpr std::size_t kHeaderBytes = 27;
constexpr std::uint8_t kBeginOfStream = 0x02;
constexpr std::uint8_t kEndOfStream = 0x04;

// The Ogg checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, starting from 0. Four
// tables, so that the body goes four bytes a step (music is megabytes of pages, checked on the
// frame that loads it): table k gives a byte's effect followed by k zero bytes.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 4>;
constexpr CrcTables make_crc_tables() {
    CrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        // The byte enters at the top because this CRC shifts left, its highest bit leaving first.
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        tables[0][i] = r;
    }
    for (std::size_t k = 1; k < 4; ++k)
        for (std::uint32_t i = 0; i < 256; ++i) {
            // One more zero byte shifts the register by eight, and the byte pushed out comes back
            // through table 0.
            const std::uint32_t before = tables[k - 1][i];
            tables[k][i] = (before << 8) ^ tables[0][before >> 24];
        }
    return tables;
}
constexpr CrcTables kCrc = make_crc_tables();

std::uint32_t crc_bytes(std::uint32_t crc, const unsigned char* data, std::size_t size) {
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        // The first byte goes on top and is looked up in table 3, as three more bytes follow it in
        // this step.
        crc ^= (std::uint32_t{data[i]} << 24) | (std::uint32_t{data[i + 1]} << 16) |
               (std::uint32_t{data[i + 2]} << 8) | std::uint32_t{data[i + 3]};
        crc = kCrc[3][crc >> 24] ^ kCrc[2][(crc >> 16) & 0xFF] ^ kCrc[1][(crc >> 8) & 0xFF] ^
              kCrc[0][crc & 0xFF];
    }
    // The zero to three bytes left over go singly. The result does not depend on where the data is
    // split, which lets page_crc() feed 22 bytes, then 4, then the rest.
    for (; i < size; ++i)
        crc = (crc << 8) ^ kCrc[0][((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

std::uint32_t page_crc(std::string_view page) {
    const auto* data = reinterpret_cast<const unsigned char*>(page.data());
    // The checksum field itself (bytes 22 to 25) counts as zeros.
    static constexpr unsigned char kZeros[4] = {};
    std::uint32_t crc = crc_bytes(0, data, 22);
    crc = crc_bytes(crc, kZeros, 4);
    // Needs a page of at least 26 bytes, or the size would wrap around; read_ogg_page() has made
    // sure of that.
    return crc_bytes(crc, data + 26, page.size() - 26);
}

} // namespace

std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Goes from the highest byte down: 01 02 00 00 gives 513. The cast keeps bytes above 127 from
    // being sign-extended.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

OggPageStatus read_ogg_page(std::string_view bytes, OggPage& page) {
    // Too few bytes for a page header count as a page cut short, whatever they hold.
    if (bytes.size() < kHeaderBytes) return OggPageStatus::CutOff;
    if (bytes.substr(0, 4) != "OggS" || bytes[4] != 0) return OggPageStatus::Corrupt;
    const std::size_t segments = static_cast<unsigned char>(bytes[26]);
    if (bytes.size() < kHeaderBytes + segments) return OggPageStatus::CutOff;
    std::size_t body = 0;
    // The segment sizes add up to the body: 255, 255 and 10 make 520 bytes. A page without
    // segments has an empty body.
    for (std::size_t s = 0; s < segments; ++s)
        body += static_cast<unsigned char>(bytes[kHeaderBytes + s]);
    const std::size_t length = kHeaderBytes + segments + body;
    // Tested before the checksum, so that a page cut short is told apart from a damaged one and
    // page_crc() stays within the bytes.
    if (bytes.size() < length) return OggPageStatus::CutOff;
    if (page_crc(bytes.substr(0, length)) != read_u32(bytes, 22)) return OggPageStatus::Corrupt;
    const auto flags = static_cast<std::uint8_t>(bytes[5]);
    // The page is written only from here on; with any other status the caller's page is untouched.
    page.length = length;
    page.serial = read_u32(bytes, 14);
    page.sequence = read_u32(bytes, 18);
    // Joined unsigned and then converted, so eight bytes of 0xFF become the -1 that means no
    // packet ends here.
    page.granule = static_cast<std::int64_t>(std::uint64_t{read_u32(bytes, 6)} |
                                             std::uint64_t{read_u32(bytes, 10)} << 32);
    page.begins_stream = (flags & kBeginOfStream) != 0;
    page.ends_stream = (flags & kEndOfStream) != 0;
    page.lacing = bytes.substr(kHeaderBytes, segments);
    page.body = bytes.substr(kHeaderBytes + segments, body);
    return OggPageStatus::Whole;
}

Result<OggPageSummary> check_ogg_pages(std::string_view bytes, const std::string& where) {
    OggPageSummary summary;
    std::set<std::uint32_t> open_streams;
    std::size_t at = 0;
    // A whole page is at least 27 bytes long, so each round moves forward.
    while (at < bytes.size()) {
        OggPage page;
        switch (read_ogg_page(bytes.substr(at), page)) {
        case OggPageStatus::CutOff:
            return make_error(where, "truncated: the last page is cut off after byte " +
                                         std::to_string(at));
        case OggPageStatus::Corrupt:
            return make_error(where, "corrupt data after byte " + std::to_string(at));
        case OggPageStatus::Whole:
            break;
        }
        if (page.begins_stream) {
            open_streams.insert(page.serial);
            ++summary.streams;
        }
        // Handled after the beginning, so a stream that fits on a single page is opened and closed
        // in the same round.
        if (page.ends_stream) open_streams.erase(page.serial);
        ++summary.pages;
        at += page.length;
    }
    if (!open_streams.empty())
        return make_error(where, "truncated: the stream ends without its last page");
    return summary;
}

void OggPacketReader::add(const OggPage& page) {
    // The first page added decides which stream is followed.
    if (m_serial && *m_serial != page.serial) return;
    m_serial = page.serial;
    std::size_t at = 0;
    for (unsigned char lace : page.lacing) {
        m_partial.append(page.body.substr(at, lace));
        at += lace;
        // A value of 255 means the packet goes on, even onto the next page, where m_partial picks
        // it up. A packet of 510 bytes is therefore laced 255, 255, 0, the zero ending it.
        if (lace < 255) {
            m_packets.push_back(std::move(m_partial));
            // A moved-from string has no specified content, so it is emptied before the next
            // packet.
            m_partial.clear();
        }
    }
}

Status check_vorbis_comment(std::string_view packet, const std::string& where) {
    const auto damaged = [&] { return make_error(where, "damaged Vorbis header"); };
    if (packet.size() < 7 || packet[0] != 3 || packet.substr(1, 6) != "vorbis") return damaged();
    std::size_t at = 7;
    // A 32-bit little-endian length, then that many bytes, all within the packet.
    const auto skip_string = [&] {
        if (packet.size() - at < 4) return false;
        std::uint32_t length = 0;
        for (int i = 3; i >= 0; --i)
            length = (length << 8) |
                     static_cast<unsigned char>(packet[at + static_cast<std::size_t>(i)]);
        at += 4;
        // Compared with what is left rather than by adding to the position, which could overflow.
        // The position thus never passes the packet's end, and the subtractions here cannot wrap.
        if (length > packet.size() - at) return false;
        at += length;
        return true;
    };
    if (!skip_string()) return damaged(); // the vendor
    if (packet.size() - at < 4) return damaged();
    // The count is read by hand like the lengths, then bounded by the bytes left: with 40
    // remaining, more than 10 comments are refused before the loop starts.
    std::uint32_t count = 0;
    for (int i = 3; i >= 0; --i)
        count = (count << 8) | static_cast<unsigned char>(packet[at + static_cast<std::size_t>(i)]);
    at += 4;
    // Each comment takes at least its four length bytes.
    if (count > (packet.size() - at) / 4) return damaged();
    for (std::uint32_t i = 0; i < count; ++i)
        if (!skip_string()) return damaged();
    return Ok{};
}

} // namespace platform
