/*
 * Finds files by resource path under a list of roots and reads them as text or JSON. load_text and
 * load_json resolve the path through locate, which checks it first, and read the result with
 * read_file; load_json then passes the text to parse_json along with the file's name for messages.
 * read_file and read_named_file share one reader and differ in whether it accepts something other
 * than a regular file.
 */
#include "resources.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

Status Resources::check_path(std::string_view path) {
    if (path.empty()) return Error{"empty resource path"};
    // A string_view can hold a null byte, at which the system calls would end the name, so the
    // file opened would not be the one asked for.
    if (path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return Error{"resource path \"" + std::string(path) + "\" must be relative, with '/'"};
    std::string_view rest = path;
    // Compares whole parts between slashes: "a/../b" is refused at its second part, while "a..b"
    // passes.
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (part == ".." || part == ".")
            return Error{"resource path \"" + std::string(path) + "\" may not contain \"" +
                         std::string(part) + "\""};
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    return Ok{};
}

Result<fs::path> Resources::locate(std::string_view path,
                                   std::span<const std::string_view> endings) const {
    if (auto ok = check_path(path); !ok) return ok.error();
    // Roots are the outer loop, so an earlier root wins with any of the endings over a later root
    // that holds the exact path.
    for (const fs::path& root : m_roots) {
        for (std::string_view ending : endings) {
            fs::path candidate = root / (std::string(path) + std::string(ending));
            std::error_code ec;
            // The error_code form does not throw; a candidate that cannot be examined counts as
            // not found and the search goes on.
            if (fs::is_regular_file(candidate, ec)) return candidate;
        }
    }
    std::string searched;
    for (const fs::path& root : m_roots)
        searched += (searched.empty() ? "" : ", ") + root.string();
    return Error{"resource \"" + std::string(path) + "\" not found (searched " + searched + ")"};
}

Result<std::string> Resources::load_text(std::string_view path) const {
    static constexpr std::array<std::string_view, 3> kEndings = {"", ".json", ".txt"};
    auto file = locate(path, kEndings);
    if (!file) return file.error();
    return read_file(*file);
}

Result<nlohmann::ordered_json> Resources::load_json(std::string_view path) const {
    // The reverse of load_text's preference: a file with the ending is taken before one named
    // exactly as given.
    static constexpr std::array<std::string_view, 2> kEndings = {".json", ""};
    auto file = locate(path, kEndings);
    if (!file) return file.error();
    auto text = read_file(*file);
    if (!text) return text.error();
    return parse_json(*text, file->string());
}

namespace {

Result<std::string> read_whole(const fs::path& file, std::uintmax_t max_bytes, bool streams) {
    // Stored files are opened without blocking, so that a FIFO in a file's place cannot stop the
    // game; the type is then checked on what was opened, not on the name.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | (streams ? 0 : O_NONBLOCK));
    if (fd < 0) {
        if (errno == EISDIR) return Error{file.string() + ": is a folder, not a file"};
        return Error{file.string() + ": cannot open: " + std::strerror(errno)};
    }
    // Closes the descriptor on each return below, and also if growing the string throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Error{file.string() + ": cannot read: " + std::strerror(errno)};
    if (S_ISDIR(info.st_mode)) return Error{file.string() + ": is a folder, not a file"};
    if (!S_ISREG(info.st_mode) && !streams) return Error{file.string() + ": is not a regular file"};
    if (static_cast<std::uintmax_t>(info.st_size) > max_bytes)
        return Error{file.string() + ": is larger than " + std::to_string(max_bytes) + " bytes"};
    std::string content;
    // The reported size is just a first guess, since a pipe may report 0 and a file may change;
    // the loop reads until the end is really reached.
    content.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    // The file may grow while it is read: one byte past the limit is enough to know.
    while (true) {
        // A full buffer must grow before the end can be seen, because a read of zero bytes also
        // returns 0. With a limit of 10 and a file of 10 bytes, the buffer grows to 11, the next
        // read returns 0 and the file is accepted; had an 11th byte arrived, the size would now
        // exceed the limit.
        if (filled == content.size()) {
            if (content.size() > max_bytes)
                return Error{file.string() + ": is larger than " + std::to_string(max_bytes) +
                             " bytes"};
            content.resize(std::max<std::size_t>(
                content.size() + 1,
                std::min<std::uintmax_t>(max_bytes + 1, content.size() * 2 + 4096)));
        }
        ssize_t n = ::read(fd, content.data() + filled, content.size() - filled);
        if (n < 0) {
            // A signal interrupted the read before any data came; filled is unchanged, so the same
            // read is repeated.
            if (errno == EINTR) continue;
            return Error{file.string() + ": read failed: " + std::strerror(errno)};
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    content.resize(filled);
    return content;
}

} // namespace

Result<std::string> read_file(const fs::path& file, std::uintmax_t max_bytes) {
    return read_whole(file, max_bytes, false);
}

Result<std::string> read_named_file(const fs::path& file, std::uintmax_t max_bytes) {
    return read_whole(file, max_bytes, true);
}

Result<nlohmann::ordered_json> parse_json(std::string_view text, const std::string& where,
                                          int max_depth) {
    try {
        // Building, copying and destroying a value recurse once per level, and some 100,000
        // levels overflow the stack: from the first level too deep on, nothing more is built.
        bool too_deep = false;
        auto bound = [&](int depth, nlohmann::ordered_json::parse_event_t event,
                         nlohmann::ordered_json&) {
            using Event = nlohmann::ordered_json::parse_event_t;
            // Depth starts at 0 for the outermost container: with max_depth 2, [[1]] passes and
            // [[[1]]] is stopped at its third bracket.
            if ((event == Event::object_start || event == Event::array_start) && depth >= max_depth)
                too_deep = true;
            return !too_deep;
        };
        auto value = nlohmann::ordered_json::parse(text.begin(), text.end(), bound);
        // Refusing values in the callback does not make the parser throw, so the flag has to be
        // checked before the incomplete value is used. A syntax error further on still throws and
        // is reported instead.
        if (too_deep)
            return Error{where + ": not valid JSON: nested deeper than " +
                         std::to_string(max_depth) + " levels"};
        return value;
    } catch (const nlohmann::json::parse_error& e) {
        // Turn the byte offset into a line and column a person can find.
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = e.what();
        // Keeps what follows the marker, which is 7 characters long; without the marker the
        // message stays whole.
        if (auto colon = what.find("error: "); colon != std::string::npos)
            what = what.substr(colon + 7);
        return Error{where + ":" + std::to_string(line) + ":" + std::to_string(column) +
                     ": not valid JSON: " + what};
    } catch (const nlohmann::json::exception& e) {
        // The parser also throws out_of_range for a number no double can hold ("1e400"): that
        // is bad input like any other, not a reason to end the process.
        std::string what = e.what();
        if (auto bracket = what.find("] "); bracket != std::string::npos)
            what = what.substr(bracket + 2);
        return Error{where + ": not valid JSON: " + what};
    }
}

} // namespace platform
