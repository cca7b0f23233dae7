#pragma once
// Resource loading by path, as the game names its assets ("Data/Sheet/SongSheet"): searched in
// the assets folder, then in the generated folders, with or without a file ending. Paths are
// relative and may not climb out of their root.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace platform {

class Resources {
public:
    explicit Resources(std::vector<std::filesystem::path> roots) : m_roots(std::move(roots)) {}

    const std::vector<std::filesystem::path>& roots() const { return m_roots; }

    // The file behind a resource path: the first root that holds the path as given or with
    // one of `endings` appended.
    Result<std::filesystem::path> locate(std::string_view path,
                                         std::span<const std::string_view> endings) const;
    // Text resources: "", ".json" and ".txt" endings.
    Result<std::string> load_text(std::string_view path) const;
    // JSON data assets; the error names the file, line and column.
    Result<nlohmann::ordered_json> load_json(std::string_view path) const;

    static Status check_path(std::string_view path);

private:
    std::vector<std::filesystem::path> m_roots;
};

// Files the game reads whole are small; a larger one is refused rather than read into memory.
inline constexpr std::uintmax_t kMaxReadBytes = 256u << 20;

// Reads a whole regular file of at most `max_bytes`; the error names the file and the reason. A
// FIFO, a device or a folder is refused without waiting on it or reading it.
Result<std::string> read_file(const std::filesystem::path& file,
                              std::uintmax_t max_bytes = kMaxReadBytes);
// A file a person named on the command line: a pipe or a device is read too (to its end, within
// the bound), as `<(command)` gives one.
Result<std::string> read_named_file(const std::filesystem::path& file,
                                    std::uintmax_t max_bytes = kMaxReadBytes);

// Arrays and objects nested deeper than this are refused: walking a deeper value recursively
// (copy, dump, destruction) could exhaust the stack.
inline constexpr int kMaxJsonDepth = 256;

// Parses JSON text; the error names `where`, the line and the column. Nothing the JSON library
// throws gets out: every failure is an Error, text nested deeper than `max_depth` included.
Result<nlohmann::ordered_json> parse_json(std::string_view text, const std::string& where,
                                          int max_depth = kMaxJsonDepth);

} // namespace platform
