#include "gameplay/replay/replay_store.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <system_error>
#include <unistd.h>

#include "platform/preferences.h"
#include "platform/resources.h"
#include "platform/sha256.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "replay-";
constexpr std::string_view kSuffix = ".tlr";

// Numbers stop well short of overflowing; a name with a larger one is not a numbered replay.
constexpr long long kLastNumber = 999'999'999'999;
// A folder, link or file already holding the next name is passed over this many times.
constexpr int kNameTries = 100;

// The number of a numbered replay's file name, or none for any other name.
std::optional<long long> NumberOf(const fs::path& file) {
    std::string name = file.filename().string();
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix))
        return std::nullopt;
    std::string_view digits(name.data() + kPrefix.size(),
                            name.size() - kPrefix.size() - kSuffix.size());
    long long number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc() || end != digits.data() + digits.size() || number < 0 ||
        number > kLastNumber)
        return std::nullopt;
    return number;
}

std::string NumberedName(long long number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return std::string(kPrefix) + digits + std::string(kSuffix);
}

// Gives the written file `name` unless something already has it: linked, not renamed, so that
// a name another run took in the meantime is never written over. Answers 0 or the errno.
int TakeName(const fs::path& written, const fs::path& name) {
    if (::link(written.c_str(), name.c_str()) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    // A file system without hard links: a look first, then a rename.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(name, ec))) return EEXIST;
    return ::rename(written.c_str(), name.c_str()) == 0 ? 0 : errno;
}

bool Cleared(const ReplayHeader& header) {
    return header.result.value("cleared", false);
}

long long Score(const ReplayHeader& header) {
    const auto& score = header.result.contains("score") ? header.result["score"] : nullptr;
    return score.is_number_integer() ? score.get<long long>() : 0;
}

} // namespace

bool IsBetterPlay(const ReplayHeader& candidate, const ReplayHeader& best) {
    if (Cleared(candidate) != Cleared(best)) return Cleared(candidate);
    return Score(candidate) > Score(best);
}

fs::path ReplayStore::BestFile(const std::string& song, int track) const {
    std::string key = platform::sha256_hex(song + '\n' + std::to_string(track)).substr(0, 16);
    return m_folder / ("best-" + key + std::string(kSuffix));
}

std::vector<fs::path> ReplayStore::Newest() const {
    std::vector<std::pair<long long, fs::path>> numbered;
    std::error_code ec;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec))
        if (auto number = NumberOf(it->path()); number && it->is_regular_file(ec))
            numbered.emplace_back(*number, it->path());
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<fs::path> files;
    for (auto& [number, file] : numbered)
        files.push_back(std::move(file));
    return files;
}

void ReplayStore::RemoveLeftovers() const {
    std::error_code ec;
    std::vector<fs::path> leftovers;
    // Another run on the same folder may be writing its own temporary file right now: only
    // an old one is a leftover.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".tmp" && it->last_write_time(ec) < old && !ec)
            leftovers.push_back(it->path());
    for (const fs::path& file : leftovers)
        fs::remove(file, ec);
}

void ReplayStore::KeepBest(const ReplayData& replay, const std::string& bytes) const {
    if (replay.header.autoplay || replay.header.end != ReplayEnd::Result) return;
    fs::path best = BestFile(replay.header.song, replay.header.track);
    if (auto text = platform::read_file(best))
        if (auto header = DecodeReplayHeader(*text, best.string());
            header && header->song == replay.header.song && header->track == replay.header.track &&
            !IsBetterPlay(replay.header, *header))
            return;
    (void)platform::write_file_atomically(best, bytes);
}

platform::Result<fs::path> ReplayStore::Save(const ReplayData& replay) {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (ec) return platform::Error{m_folder.string() + ": cannot create: " + ec.message()};
    RemoveLeftovers();
    std::vector<fs::path> files = Newest();
    // Numbered after every entry with a replay's name, whatever it is, so that nothing in the
    // folder can hold the name the next replay needs.
    long long last = 0;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec))
        if (auto number = NumberOf(it->path())) last = std::max(last, *number);
    if (last >= kLastNumber)
        return platform::Error{m_folder.string() + ": replay numbers are used up (" +
                               NumberedName(last) + " is there)"};
    const std::string bytes = EncodeReplay(replay);
    fs::path temporary = platform::temporary_file_for(m_folder / NumberedName(last + 1));
    if (auto written = platform::write_file_atomically(temporary, bytes); !written)
        return written.error();
    fs::path file;
    int reason = 0;
    for (int tries = 0; file.empty() && tries < kNameTries && last < kLastNumber; ++tries) {
        fs::path candidate = m_folder / NumberedName(++last);
        reason = TakeName(temporary, candidate);
        if (reason == 0)
            file = candidate;
        else if (reason != EEXIST)
            break;
    }
    fs::remove(temporary, ec);
    if (file.empty())
        return platform::Error{m_folder.string() +
                               ": no free name for the replay: " + std::strerror(reason)};
    KeepBest(replay, bytes);
    // The newest kKeptReplays stay, counting the one just written.
    for (std::size_t i = kKeptReplays - 1; i < files.size(); ++i)
        fs::remove(files[i], ec);
    return file;
}

std::vector<ReplayHeader> ReplayStore::RecentPlayerHeaders(std::size_t count) const {
    std::vector<ReplayHeader> headers;
    for (const fs::path& file : Newest()) {
        if (headers.size() >= count) break;
        auto bytes = platform::read_file(file);
        if (!bytes) continue;
        auto header = DecodeReplayHeader(*bytes, file.string());
        if (header && !header->autoplay) headers.push_back(std::move(*header));
    }
    return headers;
}
