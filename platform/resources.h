#pragma once
// Resource loading by path, as the game names its assets ("Data/Sheet/SongSheet"): searched in
// the assets folder, then in the generated folders, with or without a file ending. Paths are
// relative and may not climb out of their root.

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

// Reads a whole file; the error names the file and the reason.
Result<std::string> read_file(const std::filesystem::path& file);
// Parses JSON text; the error names `where`, the line and the column. Nothing the JSON library
// throws gets out: every failure is an Error.
Result<nlohmann::ordered_json> parse_json(std::string_view text, const std::string& where);

} // namespace platform
