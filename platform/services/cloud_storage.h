#pragma once
// The cloud storage client as game code sees it: downloads of objects below a bucket base into
// local files, with progress and cancel, and the one place where a song name becomes an object
// name and a file name.
//
//   auto names = object_name_for("Let's Trap");  // "Music/Let%27s%20Trap.ogg", "Let's Trap.ogg"
//   if (!names) return report(names.error().message);
//   DownloadId id = storage.download({bucket, names->object_path, cache / names->file_name},
//       [self = Handle<MyComponent>(this)](const DownloadResult& result) {
//           if (self) self->on_download(result);
//       });
//
// The callback runs on the main thread at the start of a later frame (posted through
// Engine::post), never before download() returns, whatever happened; a refused address is
// answered the same way. The destination only ever appears complete: a failed, cancelled or
// truncated download leaves no file behind. Callbacks should capture handles, since the scene
// may have changed by the time the download ends.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/result.h"

namespace platform {

struct DownloadId {
    std::uint64_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend bool operator==(DownloadId, DownloadId) = default;
};

struct DownloadProgress {
    std::uint64_t bytes = 0;
    // The length the server announced, when it announced one.
    std::optional<std::uint64_t> total;

    // Between 0 and 1 when the total is known.
    std::optional<float> fraction() const {
        if (!total) return std::nullopt;
        if (*total == 0) return 1.0f;
        const double ratio = static_cast<double>(bytes) / static_cast<double>(*total);
        return static_cast<float>(ratio < 1.0 ? ratio : 1.0);
    }
};

enum class DownloadFailure {
    None,
    BadRequest, // the address or the destination was refused before anything was fetched
    NotFound,   // HTTP 404 or 410, or no such file below a file:// base
    HttpStatus, // any other HTTP error status
    Connection, // the server could not be reached or broke the connection
    TimedOut,   // connecting took too long, or the server stalled
    Truncated,  // the body ended before the length the server announced
    LocalFile,  // the destination could not be written or put in place
    Cancelled,
    Transfer, // any other transfer error
};

struct DownloadResult {
    DownloadFailure failure = DownloadFailure::None;
    // Empty on success; otherwise names the address and the reason, ready to show a person.
    std::string message;
    std::filesystem::path destination;
    // Bytes written into the destination (on success, its size).
    std::uint64_t bytes = 0;
    // The HTTP status of the last response, 0 when there was none.
    long http_status = 0;

    bool ok() const { return failure == DownloadFailure::None; }
};

struct DownloadRequest {
    // "gs://NAME", "gs://NAME/prefix", "http(s)://host/path" or "file:///folder".
    std::string bucket_base;
    // Relative to the base and already URL-encoded, as object_name_for() gives it.
    std::string object_path;
    // The local file; its folder must exist. While the download runs it writes
    // "<destination>.part" and moves it into place only once complete.
    std::filesystem::path destination;
};

using DownloadCallback = std::function<void(const DownloadResult&)>;

// Main thread only.
class CloudStorage {
public:
    CloudStorage() = default;
    virtual ~CloudStorage() = default;
    CloudStorage(const CloudStorage&) = delete;
    CloudStorage& operator=(const CloudStorage&) = delete;

    // Starts downloading the object into request.destination. `on_done` (if any) gets exactly one
    // result, on a later frame. A second download into a destination that is still being
    // written is refused (BadRequest).
    virtual DownloadId download(DownloadRequest request, DownloadCallback on_done) = 0;
    // Ends the download as Cancelled if it has not finished yet; otherwise nothing happens and
    // its result stands.
    virtual void cancel(DownloadId id) = 0;
    // While the download runs; empty once it has finished, and for unknown ids.
    virtual std::optional<DownloadProgress> progress(DownloadId id) const = 0;
    // Blocks until every download started so far has posted its result. For drivers that need
    // a result to arrive in the frame after it is ready (headless runs, tests).
    virtual void wait_until_idle() = 0;
};

// The application's storage client, owned by the engine so that it stops, and joins its
// threads, before the engine goes away. The application installs it at start-up:
//   engine.module<CloudStorageModule>().set_storage(std::make_unique<CurlCloudStorage>(engine));
// and game code reaches it through engine.module<CloudStorageModule>().storage().
class CloudStorageModule : public EngineModule {
public:
    explicit CloudStorageModule(Engine&) {}

    void set_storage(std::unique_ptr<CloudStorage> storage) { m_storage = std::move(storage); }
    // Null until the application has installed one.
    CloudStorage* storage() const { return m_storage.get(); }
    void settle() override {
        if (m_storage) m_storage->wait_until_idle();
    }

private:
    std::unique_ptr<CloudStorage> m_storage;
};

// Where a song's music lives, in the bucket and in the cache folder.
struct ObjectName {
    std::string object_path; // "Music/Let%27s%20Trap.ogg", URL-encoded
    std::string file_name;   // "Let's Trap.ogg", safe as one file name
};

inline constexpr std::string_view kMusicFolder = "Music";
inline constexpr std::string_view kMusicExtension = ".ogg";
// Leaves room for the extension and ".part" within the usual 255-byte file name limit.
inline constexpr std::size_t kMaxSongNameBytes = 200;

// The only way from a song name to its object and file names. Refuses names that are empty,
// too long, or that hold a path separator ('/' or '\\'), "..", a control character or NUL.
Result<ObjectName> object_name_for(std::string_view song_name);

// The address of an object below a bucket base: "gs://NAME/..." becomes
// "https://storage.googleapis.com/NAME/...", http(s):// and file:// bases are used as they
// are. The object path must be relative and URL-encoded, without "." or ".." segments.
Result<std::string> bucket_object_url(std::string_view base, std::string_view object_path);

// ---------------------------------------------------------------------------------------------
// Implementation. Inline, so that game code needs nothing but this header.

namespace cloud_storage_detail {

inline bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

inline bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Quoted for a message, with control characters shown as \xNN.
inline std::string quoted(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (unsigned char c : text) {
        if (is_control(c)) {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

inline std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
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

// Characters allowed as they are in a URL path segment (RFC 3986 pchar, without '%').
inline bool is_path_char(unsigned char c) {
    return is_unreserved(c) ||
           std::string_view("!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

inline Status check_object_path(std::string_view path) {
    const std::string where = "object path " + quoted(path);
    if (path.empty()) return make_error(where, "is empty");
    if (path.front() == '/') return make_error(where, "must be relative to the bucket base");
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, slash - start);
        if (segment.empty()) return make_error(where, "has an empty segment");
        std::string decoded;
        for (std::size_t i = 0; i < segment.size(); ++i) {
            const auto c = static_cast<unsigned char>(segment[i]);
            if (c == '%') {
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
                                             quoted(std::string_view(&segment[i], 1)) + ")");
            }
        }
        if (decoded == "." || decoded == "..")
            return make_error(where, "has a \".\" or \"..\" segment");
        start = slash + 1;
    }
    return Ok{};
}

inline std::string lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace cloud_storage_detail

inline Result<ObjectName> object_name_for(std::string_view song_name) {
    namespace detail = cloud_storage_detail;
    const std::string where = "song name " + detail::quoted(song_name);
    if (song_name.empty()) return make_error(where, "is empty");
    if (song_name.size() > kMaxSongNameBytes)
        return make_error(where, "is longer than " + std::to_string(kMaxSongNameBytes) + " bytes");
    if (song_name.find_first_of("/\\") != std::string_view::npos)
        return make_error(where, "contains a path separator");
    if (song_name.find("..") != std::string_view::npos) return make_error(where, "contains \"..\"");
    for (unsigned char c : song_name)
        if (detail::is_control(c)) return make_error(where, "contains a control character");
    ObjectName names;
    names.object_path = std::string(kMusicFolder) + "/" + detail::percent_encode(song_name) +
                        std::string(kMusicExtension);
    names.file_name = std::string(song_name) + std::string(kMusicExtension);
    return names;
}

inline Result<std::string> bucket_object_url(std::string_view base, std::string_view object_path) {
    namespace detail = cloud_storage_detail;
    const std::string where = "bucket base " + detail::quoted(base);
    if (base.empty()) return make_error(where, "is empty");
    for (unsigned char c : base)
        if (detail::is_control(c) || c == ' ')
            return make_error(where, "contains a space or a control character");
    if (base.find_first_of("?#") != std::string_view::npos)
        return make_error(where, "must not carry a query or a fragment");
    const std::size_t separator = base.find("://");
    if (separator == std::string_view::npos)
        return make_error(where, "expected gs://, http://, https:// or file://");
    const std::string scheme = detail::lowercase(base.substr(0, separator));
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

    if (Status checked = detail::check_object_path(object_path); !checked) return checked.error();
    if (url.back() != '/') url.push_back('/');
    return url + std::string(object_path);
}

} // namespace platform
