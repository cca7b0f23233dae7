/*
 * Judges a typed name or server address without changing or storing it. The first rule broken
 * decides the one message returned through Refuse, so the order of the tests is also the order in
 * which the player hears of mistakes. Blank text passes both checks before any other test.
 */
#include "player/online_settings.h"

#include <string>

namespace {

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// The reason a value is refused, as the field shows it.
platform::Status Refuse(std::string what) {
    return platform::Error{std::move(what)};
}

// A loopback host, with or without its port.
bool IsThisMachine(std::string_view host) {
    std::string_view name = host;
    // A bracketed IPv6 host has colons of its own, so it is cut after the "]" and others at the
    // first colon: "[::1]:8080" gives "[::1]", "localhost:80" gives "localhost". With no "]", npos
    // + 1 wraps to 0 and the empty name matches nothing.
    if (!name.empty() && name.front() == '[')
        name = name.substr(0, name.find(']') + 1);
    else
        name = name.substr(0, name.find(':'));
    return name == "localhost" || name == "[::1]" || name.substr(0, 4) == "127.";
}

} // namespace

platform::Status CheckOnlineName(std::string_view name) {
    if (name.empty()) return platform::Ok{};
    if (name.size() < kOnlineNameMin || name.size() > kOnlineNameMax)
        return Refuse("a name has " + std::to_string(kOnlineNameMin) + " to " +
                      std::to_string(kOnlineNameMax) + " characters");
    for (char c : name)
        if (!IsNameChar(c))
            return Refuse(std::string("a name has only letters A-Z, digits and _-."));
    return platform::Ok{};
}

platform::Status CheckOnlineServer(std::string_view address) {
    if (address.empty()) return platform::Ok{};
    if (address.size() > kOnlineServerMax)
        return Refuse("an address has at most " + std::to_string(kOnlineServerMax) + " characters");
    std::string_view rest;
    if (address.substr(0, 7) == "http://")
        rest = address.substr(7);
    else if (address.substr(0, 8) == "https://")
        rest = address.substr(8);
    else
        return Refuse(std::string("an address starts with http:// or https://"));
    const std::string_view host = rest.substr(0, rest.find('/'));
    if (host.empty() || host.front() == ':' || host.back() == ':')
        return Refuse(std::string("an address names a host after http(s)://"));
    // Runs over host, port and path together; "@", "?" and "#" fail here because they are not
    // listed.
    for (char c : rest) {
        const bool allowed =
            IsNameChar(c) || c == ':' || c == '/' || c == '[' || c == ']' || c == '%' || c == '~';
        if (!allowed)
            return Refuse(std::string("an address holds no spaces, queries or user names"));
    }
    // The device key travels in every request: in the clear only to this machine.
    if (address.substr(0, 7) == "http://" && !IsThisMachine(host))
        return Refuse(std::string("an address on another machine starts with https://"));
    return platform::Ok{};
}
