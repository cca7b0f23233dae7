#pragma once
// The preferences store: string keys to string, integer or float values, kept in memory and
// written to one file in the data folder on save(). A save writes a temporary file, flushes it
// to disk and renames it over the store, after keeping the previous good file beside it, so a
// crash at any moment leaves the old or the new store whole. A store file that does not parse
// is moved aside and the previous good one is used.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "result.h"

namespace platform {

// Why a save failed, as far as a person can act on it.
// InUse: another running copy of the game holds the data folder.
enum class SaveProblem { None, NoSpace, NotWritable, InUse, Other };

class Preferences {
public:
    // Reads the store in `folder` (created if missing). Problems met while reading are kept in
    // `load_warnings()`; the store then starts from the best file left, or empty.
    // Only one store at a time saves to a folder: a store opened on a folder that another
    // (in this process or another) holds reads it, and refuses every save (InUse).
    explicit Preferences(std::filesystem::path folder);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    bool has_key(std::string_view key) const;
    std::string get_string(std::string_view key, std::string fallback = {}) const;
    int get_int(std::string_view key, int fallback = 0) const;
    float get_float(std::string_view key, float fallback = 0) const;
    void set_string(std::string_view key, std::string value);
    void set_int(std::string_view key, int value);
    void set_float(std::string_view key, float value);
    void delete_key(std::string_view key);
    void delete_all();

    // A failed save leaves the store's files as they were and no temporary file behind; the
    // values stay in memory for the next try.
    Status save();
    // What stopped the last save(); None after one that succeeded.
    SaveProblem last_save_problem() const { return m_save_problem; }
    // Where the files are copied on to the device's storage later (the browser), a copy that
    // failed is told here after save() has returned; taking it clears it.
    void report_late_save_problem(SaveProblem problem) { m_late_save_problem = problem; }
    SaveProblem take_late_save_problem() {
        return std::exchange(m_late_save_problem, SaveProblem::None);
    }

    const std::filesystem::path& file() const { return m_file; }
    const std::string& load_warnings() const { return m_load_warnings; }
    // A store file could not be read; true also when the previous good one was used instead.
    bool store_was_bad() const { return m_store_was_bad; }
    bool used_previous_store() const { return m_used_previous; }
    // Another store holds the folder: this one never saves.
    bool in_use_elsewhere() const { return m_in_use_elsewhere; }

    static constexpr std::string_view kFileName = "preferences.json";

private:
    std::optional<nlohmann::ordered_json> read_store(const std::filesystem::path& file,
                                                     bool move_aside_if_bad);
    void take_folder_lock();
    void remove_leftover_temporary_files();
    void add_load_warning(const std::string& warning);

    std::filesystem::path m_folder;
    std::filesystem::path m_file;
    nlohmann::ordered_json m_values = nlohmann::ordered_json::object();
    std::string m_load_warnings;
    SaveProblem m_save_problem = SaveProblem::None;
    SaveProblem m_late_save_problem = SaveProblem::None;
    int m_lock_fd = -1;
    bool m_in_use_elsewhere = false;
    bool m_store_was_bad = false;
    bool m_used_previous = false;
};

// The temporary file write_file_atomically() writes `file` through: named after the process, so
// that two processes writing the same file never share one.
std::filesystem::path temporary_file_for(const std::filesystem::path& file);

// Writes `content` to `file` so that a crash leaves either the old or the new file whole:
// temporary file, flush to disk, rename, flush of the folder. On failure the temporary file is
// removed and, when `problem` is given, it says why.
Status write_file_atomically(const std::filesystem::path& file, std::string_view content,
                             SaveProblem* problem = nullptr);

} // namespace platform
