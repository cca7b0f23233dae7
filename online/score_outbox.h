#pragma once
// Replays waiting to be sent to the score server, one file each ("score-NNNNNN.tlr", numbered in
// the order played) in a folder of the data folder, so a game played offline, or before a quit,
// is sent on a later run. Files are written whole (temporary file and rename); at most
// kKeptScores wait, the oldest going first when more come.

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/result.h"

class ScoreOutbox {
public:
    static constexpr std::size_t kKeptScores = 200;

    explicit ScoreOutbox(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    const std::filesystem::path& folder() const { return m_folder; }

    // Answers the file written.
    platform::Result<std::filesystem::path> Add(std::string_view replay) const;
    // The waiting files, oldest first.
    std::vector<std::filesystem::path> Waiting() const;
    void Remove(const std::filesystem::path& file) const;

private:
    std::filesystem::path m_folder;
};
