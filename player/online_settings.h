#pragma once
// What the player may enter to take part in the online leaderboards: a name the server shows,
// and the server's address. Both blank means off. The server refuses the same names, so a name
// that passes here is not refused there for its form.

#include <string_view>

#include "platform/result.h"

inline constexpr std::size_t kOnlineNameMin = 3, kOnlineNameMax = 24;
inline constexpr std::size_t kOnlineServerMax = 200;

// Blank, or 3 to 24 of A-Z a-z 0-9 _ - .
platform::Status CheckOnlineName(std::string_view name);
// Blank, or "http://" or "https://", a host, an optional port and path: no spaces, no query,
// fragment or user part, at most 200 characters.
platform::Status CheckOnlineServer(std::string_view address);
