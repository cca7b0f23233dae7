/*
 * Keeps a JSON object in memory and moves it between there and one folder on disk. The constructor
 * takes the folder's lock first, since both clearing leftover temporary files and moving a bad
 * store aside depend on who holds it, then loads the store or falls back to its ".prev" copy.
 * Getters and setters touch only memory. save() writes the old store, if it still parses, to
 * ".prev" and then the new text, both through write_file_atomically(); the errno of a failed step
 * travels back through `number` to become a SaveProblem.
 */
#include "preferences.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "resources.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The message of the failed call's errno, which is kept in `number` before anything else can
// change it.
Error os_error(const std::string& what, int& number) {
    number = errno;
    return Error{what + ": " + std::strerror(number)};
}

Status sync_folder(const fs::path& folder, int& number) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return os_error(folder.string() + ": cannot open folder", number);
    if (::fsync(fd) != 0) {
        Error error = os_error(folder.string() + ": cannot flush folder", number);
        ::close(fd);
        return error;
    }
    ::close(fd);
    return Ok{};
}

SaveProblem problem_of(int error_number) {
    switch (error_number) {
    case ENOSPC:
    case EDQUOT:
        return SaveProblem::NoSpace;
    case EROFS:
    case EACCES:
    case EPERM:
        return SaveProblem::NotWritable;
    default:
        return SaveProblem::Other;
    }
}

Status write_and_sync(const fs::path& file, std::string_view content, int& number) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return os_error(file.string() + ": cannot create", number);
    std::size_t written = 0;
    // write() may take fewer bytes than asked: of 10 it may take 6, and the next turn sends the 4
    // from offset 6. An EINTR means nothing was written, so the same bytes are tried again.
    while (written < content.size()) {
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            Error error = os_error(file.string() + ": write failed", number);
            ::close(fd);
            return error;
        }
        written += static_cast<std::size_t>(n);
    }
    // The data must be on disk before the caller renames the file, or a crash could leave the
    // final name on an empty or partial file.
    if (::fsync(fd) != 0) {
        Error error = os_error(file.string() + ": cannot flush", number);
        ::close(fd);
        return error;
    }
    if (::close(fd) != 0) return os_error(file.string() + ": close failed", number);
    return Ok{};
}

// Appends to the whole name, so "preferences.json" gives "preferences.json.prev" in the same
// folder. Staying there keeps a later rename within one file system, which rename() needs.
fs::path with_suffix(const fs::path& file, std::string_view suffix) {
    return file.parent_path() / (file.filename().string() + std::string(suffix));
}

} // namespace

// For process 41 this gives "preferences.json.41.tmp"; remove_leftover_temporary_files() relies on
// that beginning and on the ".tmp" ending.
fs::path temporary_file_for(const fs::path& file) {
    return with_suffix(file, "." + std::to_string(::getpid()) + ".tmp");
}

Status write_file_atomically(const fs::path& file, std::string_view content, SaveProblem* problem) {
    fs::path temporary = temporary_file_for(file);
    int number = 0;
    Status status = write_and_sync(temporary, content, number);
    if (status && ::rename(temporary.c_str(), file.c_str()) != 0)
        status = os_error(file.string() + ": cannot replace", number);
    // A full disk must not keep a half-written copy.
    if (!status) ::unlink(temporary.c_str());
    // The rename is a change to the folder, so it is sure to outlast a power cut only once the
    // folder is flushed too.
    if (status) status = sync_folder(file.parent_path(), number);
    if (problem) *problem = status ? SaveProblem::None : problem_of(number);
    return status;
}

Preferences::Preferences(fs::path folder) : m_folder(std::move(folder)) {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    m_file = m_folder / kFileName;
    take_folder_lock();
    if (m_lock_fd >= 0) remove_leftover_temporary_files();
    // A missing store leads to ".prev" just as a bad one does. With neither readable, m_values
    // stays the empty object. The `false` leaves a bad ".prev" where it is.
    if (auto current = read_store(m_file, true)) {
        m_values = std::move(*current);
    } else if (auto previous = read_store(with_suffix(m_file, ".prev"), false)) {
        m_values = std::move(*previous);
        m_used_previous = true;
        add_load_warning("using the previous good store " + with_suffix(m_file, ".prev").string());
    }
}

Preferences::~Preferences() {
    if (m_lock_fd >= 0) ::close(m_lock_fd);
}

// The store is read whole at the start and written whole at each save, so two runs on one
// folder would each overwrite the other's progress: only the run holding the folder's lock
// saves. The lock is the kernel's, held on the folder itself, so it ends with the process
// however that ends.
void Preferences::take_folder_lock() {
#ifndef __EMSCRIPTEN__
    m_lock_fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_lock_fd < 0) return; // nothing can be saved there anyway: the save says why
    // flock() conflicts between separate opens even inside one process, so a second store there is
    // refused as well. LOCK_NB makes it return at once instead of waiting for the holder.
    if (::flock(m_lock_fd, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EWOULDBLOCK) {
        m_in_use_elsewhere = true;
        add_load_warning(m_folder.string() +
                         ": in use by another running copy of the game; this one does not save");
    }
    ::close(m_lock_fd);
    m_lock_fd = -1;
#endif
}

// A save cut short leaves its temporary file; only the folder's holder can know none is being
// written.
void Preferences::remove_leftover_temporary_files() {
    std::error_code ec;
    // Names are gathered before anything is removed, because a directory iterator gives no promise
    // about entries that change during the walk.
    std::vector<fs::path> leftovers;
    const std::string prefix(kFileName);
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".tmp")) leftovers.push_back(it->path());
    }
    for (const fs::path& file : leftovers)
        fs::remove(file, ec);
}

void Preferences::add_load_warning(const std::string& warning) {
    if (!m_load_warnings.empty()) m_load_warnings += "; ";
    m_load_warnings += warning;
}

std::optional<nlohmann::ordered_json> Preferences::read_store(const fs::path& file,
                                                              bool move_aside_if_bad) {
    std::error_code ec;
    // A missing file is not a problem: no warning is added and m_store_was_bad stays as it was.
    if (!fs::exists(file, ec)) return std::nullopt;
    auto text = read_file(file);
    std::string problem;
    if (!text) {
        problem = text.error().message;
    } else {
        auto parsed = parse_json(*text, file.string());
        if (parsed && parsed->is_object()) return std::move(*parsed);
        problem = parsed ? file.string() + ": not a JSON object" : parsed.error().message;
    }
    m_store_was_bad = true;
    // Another run's store is not this run's to move.
    if (move_aside_if_bad && !m_in_use_elsewhere) {
        // Once the bad file is renamed, the next save() finds no store to keep and leaves ".prev"
        // as it is.
        fs::path aside = with_suffix(file, ".bad");
        fs::rename(file, aside, ec);
        problem +=
            ec ? " (could not be moved aside to " + aside.string() + ": " + ec.message() + ")"
               : " (moved aside to " + aside.string() + ")";
    }
    add_load_warning(problem);
    return std::nullopt;
}

bool Preferences::has_key(std::string_view key) const {
    return m_values.contains(key);
}

std::string Preferences::get_string(std::string_view key, std::string fallback) const {
    auto it = m_values.find(key);
    return it != m_values.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// A stored file may hold any number: one beyond the type asked for reads as its nearest end.
int Preferences::get_int(std::string_view key, int fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end() || !it->is_number_integer()) return fallback;
    // Unsigned values are tested on their own because one above the int64 range would turn
    // negative if read as signed. 3000000000 gives INT_MAX here, while -3000000000 reaches the
    // clamp below and gives INT_MIN.
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX)
                   ? INT_MAX
                   : static_cast<int>(it->get<std::uint64_t>());
    return static_cast<int>(std::clamp<std::int64_t>(it->get<std::int64_t>(), INT_MIN, INT_MAX));
}

float Preferences::get_float(std::string_view key, float fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end() || !it->is_number()) return fallback;
    // Stored integers are accepted too. The clamp is done while the value is still a double, since
    // converting one out of range to float is undefined: 1e300 gives FLT_MAX.
    return static_cast<float>(std::clamp(it->get<double>(), -double{FLT_MAX}, double{FLT_MAX}));
}

void Preferences::set_string(std::string_view key, std::string value) {
    m_values[std::string(key)] = std::move(value);
}
void Preferences::set_int(std::string_view key, int value) {
    m_values[std::string(key)] = value;
}
void Preferences::set_float(std::string_view key, float value) {
    m_values[std::string(key)] = value;
}
void Preferences::delete_key(std::string_view key) {
    m_values.erase(std::string(key));
}
void Preferences::delete_all() {
    // An empty object rather than a null value: save() then writes "{}", which read_store()
    // accepts, whereas "null" would be refused.
    m_values = nlohmann::ordered_json::object();
}

Status Preferences::save() {
    if (m_in_use_elsewhere) {
        m_save_problem = SaveProblem::InUse;
        return Error{m_folder.string() +
                     ": in use by another running copy of the game; progress is not saved"};
    }
    std::string content = m_values.dump(1, '\t');
    std::error_code ec;
    // Keep the current store as the previous good one before replacing it.
    if (fs::exists(m_file, ec)) {
        auto current = read_file(m_file);
        // Only a store that still parses replaces ".prev", so a damaged one cannot push out the
        // good copy. If writing the copy fails, save() stops before the store itself is touched.
        if (current && parse_json(*current, m_file.string())) {
            if (auto ok =
                    write_file_atomically(with_suffix(m_file, ".prev"), *current, &m_save_problem);
                !ok)
                return ok;
        }
    }
    return write_file_atomically(m_file, content, &m_save_problem);
}

} // namespace platform
