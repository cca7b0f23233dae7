#include "platform/services/cloud_storage.h"

#include <algorithm>

namespace platform {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 lies outside the digit range 0 to 15, so callers test for a negative value.
    return -1;
}

// Characters allowed as they are in a URL path segment (RFC 3986 pchar, without '%').
bool is_path_char(unsigned char c) {
    return is_unreserved(c) ||
           std::string_view("!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

Status check_object_path(std::string_view path) {
    const std::string where = "object path " + quote_for_message(path);
    if (path.empty()) return make_error(where, "is empty");
    if (path.front() == '/') return make_error(where, "must be relative to the bucket base");
    std::size_t start = 0;
    // The bound includes size() so that a trailing slash is seen: "a/" comes back with start = 2 =
    // size and yields an empty segment. Without one, start becomes size + 1 and the loop ends.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, slash - start);
        if (segment.empty()) return make_error(where, "has an empty segment");
        std::string decoded;
        for (std::size_t i = 0; i < segment.size(); ++i) {
            const auto c = static_cast<unsigned char>(segment[i]);
            if (c == '%') {
                // Keeps the two digit reads inside the segment: "%4" fails with 2 < 2, while "%41"
                // passes and decodes to 4 * 16 + 1 = 65, 'A'.
                const bool complete = i + 2 < segment.size();
                const int high = complete ? hex_value(segment[i + 1]) : -1;
                const int low = complete ? hex_value(segment[i + 2]) : -1;
                if (high < 0 || low < 0) return make_error(where, "has a malformed %-escape");
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
            } else if (is_path_char(c)) {
                decoded.push_back(static_cast<char>(c));
            } else {
                return make_error(where, "is not URL-encoded (found " +
                                             quote_for_message(std::string_view(&segment[i], 1)) +
                                             ")");
            }
        }
        // Compared after decoding, so "%2e%2E" is refused just like "..".
        if (decoded == "." || decoded == "..")
            return make_error(where, "has a \".\" or \"..\" segment");
        start = slash + 1;
    }
    return Ok{};
}

// Changes ASCII letters only, whatever the locale.
std::string lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

// Encodes '/' as well, so "a b/c" becomes "a%20b%2Fc"; a path with several segments has to be
// encoded one segment at a time.
std::string percent_encode(std::string_view text) {
    std::string out;
    // The unsigned type keeps the table index in range for bytes above 0x7F: 0xC3 gives "%C3".
    for (unsigned char c : text) {
        if (is_unreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

Result<std::string> bucket_object_url(std::string_view base, std::string_view object_path) {
    const std::string where = "bucket base " + quote_for_message(base);
    if (base.empty()) return make_error(where, "is empty");
    for (unsigned char c : base)
        if (is_control(c) || c == ' ')
            return make_error(where, "contains a space or a control character");
    // The object path is appended at the end and would become part of the query or fragment.
    if (base.find_first_of("?#") != std::string_view::npos)
        return make_error(where, "must not carry a query or a fragment");
    const std::size_t separator = base.find("://");
    if (separator == std::string_view::npos)
        return make_error(where, "expected gs://, http://, https:// or file://");
    // Lowercased for the comparison only; an http, https or file base keeps its own spelling in
    // the result.
    const std::string scheme = lowercase(base.substr(0, separator));
    const std::string_view rest = base.substr(separator + 3);

    std::string url;
    if (scheme == "gs") {
        const std::string_view bucket = rest.substr(0, rest.find('/'));
        if (bucket.empty()) return make_error(where, "names no bucket");
        for (char c : bucket)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '.'))
                return make_error(where, "bucket names hold only a-z, 0-9, '-', '_' and '.'");
        url = "https://storage.googleapis.com/" + std::string(rest);
    } else if (scheme == "http" || scheme == "https" || scheme == "file") {
        if (rest.empty()) return make_error(where, "has nothing after \"" + scheme + "://\"");
        url = std::string(base);
    } else {
        return make_error(where, "scheme \"" + scheme +
                                     "\" is not supported (gs, http, https and file are)");
    }

    if (Status checked = check_object_path(object_path); !checked) return checked.error();
    // Every branch above leaves url non-empty, which back() needs. The path cannot start with a
    // slash, so this one does not double it.
    if (url.back() != '/') url.push_back('/');
    return url + std::string(object_path);
}

} // namespace platform
