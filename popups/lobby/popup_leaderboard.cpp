/*
 * Shows one track's ranking at a time and fetches it anew on each change of track. SetData fixes
 * the song and counts its tracks, then ShowTrack clears the rows and sends a request. ShowBoard
 * fills them when the answer comes.
 */
#include "popups/lobby/popup_leaderboard.h"

#include "localisation/localizing_string_manager.h"
#include "online/online_module.h"
#include "songs/chart.h"
#include "songs/game_data_manager.h"
#include "songs/song_data.h"

namespace {

void Show(const platform::Handle<platform::Text>& text, const std::string& value) {
    if (platform::Text* t = text.get()) t->set_text(value);
}

std::string Row(const LeaderboardEntry& entry) {
    return "#" + std::to_string(entry.rank) + "  " + entry.player + "  " +
           std::to_string(entry.score) + "  " + entry.grade;
}

} // namespace

void PopupLeaderboard::SetData(int songId) {
    m_songId = songId;
    SongData* song = GameDataManager::Instance().GetSong(songId);
    m_tracks = song && song->trackData ? static_cast<int>(song->trackData->tracks.size()) : 0;
    Show(textTitle, song ? song->GetSongShowData() : std::string());
    ShowTrack(0);
}

void PopupLeaderboard::ShowTrack(int track) {
    // A song that is missing or has no tracks leaves the count at 0, and the remainder below would
    // divide by it.
    if (m_tracks <= 0) return;
    // Wraps both ways: with three tracks, 3 becomes 0, and -1 becomes 2 because the count is added
    // to the negative remainder.
    m_track = (track % m_tracks + m_tracks) % m_tracks;
    SongData* song = GameDataManager::Instance().GetSong(m_songId);
    if (!song || !song->trackData) return;
    const auto difficulty = song->trackData->tracks[static_cast<std::size_t>(m_track)].mode;
    Show(textTrack, LocalizingStringManager::Instance().GetLangValue("Difficulty_" + difficulty));
    for (const auto& row : textRows)
        Show(row, "");
    Show(textYou, "");
    Show(textStatus, "Loading...");
    // Each answer carries the number of its request, so a slow answer for a track already left
    // cannot overwrite the current one.
    const int request = ++m_request;
    platform::Handle<PopupLeaderboard> self(this);
    OnlineModule::Of(engine()).RequestLeaderboard(song->chartSha256, m_track,
                                                  [self, request](const Leaderboard& board) {
                                                      if (PopupLeaderboard* popup = self.get())
                                                          popup->ShowBoard(request, board);
                                                  });
}

void PopupLeaderboard::ShowBoard(int request, const Leaderboard& board) {
    if (request != m_request) return;
    if (!board.error.empty()) return Show(textStatus, board.error);
    Show(textStatus, board.entries.empty() ? "No verified plays yet" : "");
    // Rows past the end of the board are blanked; entries beyond the last row are not shown.
    for (std::size_t i = 0; i < textRows.size(); ++i)
        Show(textRows[i], i < board.entries.size() ? Row(board.entries[i]) : "");
    Show(textYou, board.you ? "You: " + Row(*board.you) : std::string());
}
