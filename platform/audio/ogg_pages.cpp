#include "ogg_pages.h"

#include <array>
#include <cstdint>
#include <set>

namespace platform {

namespace {

constexpr std::size_t kHeaderBytes = 27;
constexpr std::uint8_t kBeginOfStream = 0x02;
constexpr std::uint8_t kEndOfStream = 0x04;

// The Ogg checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, starting from 0.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    return table;
}
constexpr auto kCrcTable = make_crc_table();

std::uint32_t page_crc(std::string_view page) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        // The checksum field itself counts as zeros.
        const auto byte = (i >= 22 && i < 26) ? 0u : static_cast<unsigned char>(page[i]);
        crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

} // namespace

OggPageStatus read_ogg_page(std::string_view bytes, OggPage& page) {
    // Too few bytes for a page header count as a page cut short, whatever they hold.
    if (bytes.size() < kHeaderBytes) return OggPageStatus::CutOff;
    if (bytes.substr(0, 4) != "OggS" || bytes[4] != 0) return OggPageStatus::Corrupt;
    const std::size_t segments = static_cast<unsigned char>(bytes[26]);
    if (bytes.size() < kHeaderBytes + segments) return OggPageStatus::CutOff;
    std::size_t body = 0;
    for (std::size_t s = 0; s < segments; ++s)
        body += static_cast<unsigned char>(bytes[kHeaderBytes + s]);
    const std::size_t length = kHeaderBytes + segments + body;
    if (bytes.size() < length) return OggPageStatus::CutOff;
    if (page_crc(bytes.substr(0, length)) != read_u32(bytes, 22)) return OggPageStatus::Corrupt;
    const auto flags = static_cast<std::uint8_t>(bytes[5]);
    page.length = length;
    page.serial = read_u32(bytes, 14);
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
        if (page.ends_stream) open_streams.erase(page.serial);
        ++summary.pages;
        at += page.length;
    }
    if (!open_streams.empty())
        return make_error(where, "truncated: the stream ends without its last page");
    return summary;
}

} // namespace platform
