#pragma once
// The replays folder: every finished game as "replay-NNNNNN.tlr" (numbered in the order played),
// the last 100 of them kept, and beside them, for each song and track, a copy of the best play
// ("best-KEY.tlr", KEY made from the song's name and the track by hashing, so no name from a
// replay ever becomes part of a path). Files are written whole to a temporary file and renamed,
// so a game cut short leaves no broken replay; leftover temporary files are removed on the next
// save.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/replay/replay_file.h"
#include "platform/result.h"

class ReplayStore {
public:
    static constexpr std::size_t kKeptReplays = 100;

    explicit ReplayStore(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    const std::filesystem::path& folder() const { return m_folder; }

    // Writes the replay and keeps the folder within its limits; answers the file written.
    platform::Result<std::filesystem::path> Save(const ReplayData& replay);
    // The numbered replays, newest first.
    std::vector<std::filesystem::path> Newest() const;
    // Headers of the newest replays the player played (not the autoplayer), at most `count`;
    // files that cannot be read are passed over.
    std::vector<ReplayHeader> RecentPlayerHeaders(std::size_t count) const;
    // The best-play file of a song and track.
    std::filesystem::path BestFile(const std::string& song, int track) const;

private:
    void RemoveLeftovers() const;
    void KeepBest(const ReplayData& replay, const std::string& bytes) const;

    std::filesystem::path m_folder;
};

// Whether `candidate` is a better play than `best`: a cleared game before one that was not,
// then the higher score; a tie keeps the older one.
bool IsBetterPlay(const ReplayHeader& candidate, const ReplayHeader& best);
