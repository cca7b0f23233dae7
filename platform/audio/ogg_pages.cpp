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

Result<OggPageSummary> check_ogg_pages(std::string_view bytes, const std::string& where) {
    OggPageSummary summary;
    std::set<std::uint32_t> open_streams;
    std::size_t at = 0;
    auto cut_off = [&] {
        return make_error(where,
                          "truncated: the last page is cut off after byte " + std::to_string(at));
    };
    auto corrupt = [&] {
        return make_error(where, "corrupt data after byte " + std::to_string(at));
    };
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        // Too few bytes for a page header count as a page cut short, whatever they hold.
        if (rest.size() < kHeaderBytes) return cut_off();
        if (rest.substr(0, 4) != "OggS" || rest[4] != 0) return corrupt();
        const std::size_t segments = static_cast<unsigned char>(rest[26]);
        if (rest.size() < kHeaderBytes + segments) return cut_off();
        std::size_t body = 0;
        for (std::size_t s = 0; s < segments; ++s)
            body += static_cast<unsigned char>(rest[kHeaderBytes + s]);
        const std::size_t length = kHeaderBytes + segments + body;
        if (rest.size() < length) return cut_off();
        if (page_crc(rest.substr(0, length)) != read_u32(rest, 22)) return corrupt();
        const auto flags = static_cast<std::uint8_t>(rest[5]);
        const std::uint32_t serial = read_u32(rest, 14);
        if (flags & kBeginOfStream) {
            open_streams.insert(serial);
            ++summary.streams;
        }
        if (flags & kEndOfStream) open_streams.erase(serial);
        ++summary.pages;
        at += length;
    }
    if (!open_streams.empty())
        return make_error(where, "truncated: the stream ends without its last page");
    return summary;
}

} // namespace platform
