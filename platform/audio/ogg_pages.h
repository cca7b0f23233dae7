#pragma once
// Checks the page structure of an Ogg file without decoding it: every page starts with its
// capture pattern and carries a good checksum, nothing trails the last page, and every logical
// stream that begins also ends. For decoders that do not check this themselves.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

struct OggPageSummary {
    std::size_t pages = 0;
    // Logical streams begun; more than one is a chained (or multiplexed) file.
    std::size_t streams = 0;
};

// `where` names the bytes in errors ("corrupt data after byte N", "truncated: ...").
Result<OggPageSummary> check_ogg_pages(std::string_view bytes, const std::string& where);

} // namespace platform
