/*
 * Keeps replays as numbered files in one folder, where the number alone gives their age. Waiting
 * reads the folder afresh and sorts by it, and Add builds on that list to choose the next number
 * and to drop the oldest files.
 */
#include "online/score_outbox.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "platform/preferences.h"

namespace fs = std::filesystem;

namespace {

// The number of "score-NNNNNN.tlr"; 0 for any other name.
unsigned long long NumberOf(const fs::path& file) {
    const std::string name = file.filename().string();
    // Eleven is the prefix, one digit and the extension. In "score-000042.tlr" the digits run from
    // 6 to 12 and give 42; stray characters or an overflow give 0.
    if (name.size() < 11 || name.rfind("score-", 0) != 0 || file.extension() != ".tlr") return 0;
    unsigned long long number = 0;
    const char* first = name.data() + 6;
    const char* last = name.data() + name.size() - 4;
    auto [end, error] = std::from_chars(first, last, number);
    return error == std::errc() && end == last ? number : 0;
}

} // namespace

std::vector<fs::path> ScoreOutbox::Waiting() const {
    std::vector<std::pair<unsigned long long, fs::path>> found;
    std::error_code ec;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec))
        if (unsigned long long n = NumberOf(it->path()); n != 0 && it->is_regular_file(ec))
            found.emplace_back(n, it->path());
    // Sorted by number because names would mislead: as text "score-1000000.tlr" comes before
    // "score-999999.tlr".
    std::sort(found.begin(), found.end());
    std::vector<fs::path> files;
    for (auto& [n, file] : found)
        files.push_back(std::move(file));
    return files;
}

platform::Result<fs::path> ScoreOutbox::Add(std::string_view replay) const {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (ec) return platform::make_error(m_folder.string(), ec.message());
    std::vector<fs::path> waiting = Waiting();
    const unsigned long long next = waiting.empty() ? 1 : NumberOf(waiting.back()) + 1;
    char name[32];
    std::snprintf(name, sizeof name, "score-%06llu.tlr", next);
    const fs::path file = m_folder / name;
    if (auto written = platform::write_file_atomically(file, replay); !written)
        return written.error();
    waiting.push_back(file);
    // Runs after the write, so a failed write costs no older game. With one file above kKeptScores
    // only index 0 goes.
    for (std::size_t i = 0; i + kKeptScores < waiting.size(); ++i)
        Remove(waiting[i]);
    return file;
}

void ScoreOutbox::Remove(const fs::path& file) const {
    std::error_code ec;
    fs::remove(file, ec);
}
