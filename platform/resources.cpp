#include "resources.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {

namespace fs = std::filesystem;

Status Resources::check_path(std::string_view path) {
    if (path.empty()) return Error{"empty resource path"};
    if (path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return Error{"resource path \"" + std::string(path) + "\" must be relative, with '/'"};
    std::string_view rest = path;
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
    for (const fs::path& root : m_roots) {
        for (std::string_view ending : endings) {
            fs::path candidate = root / (std::string(path) + std::string(ending));
            std::error_code ec;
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
    static constexpr std::array<std::string_view, 2> kEndings = {".json", ""};
    auto file = locate(path, kEndings);
    if (!file) return file.error();
    auto text = read_file(*file);
    if (!text) return text.error();
    return parse_json(*text, file->string());
}

Result<std::string> read_file(const fs::path& file) {
    std::error_code ec;
    if (fs::is_directory(file, ec)) return Error{file.string() + ": is a folder, not a file"};
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{file.string() + ": cannot open: " + std::strerror(errno)};
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return Error{file.string() + ": read failed"};
    return content.str();
}

Result<nlohmann::ordered_json> parse_json(std::string_view text, const std::string& where) {
    try {
        return nlohmann::ordered_json::parse(text.begin(), text.end());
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
