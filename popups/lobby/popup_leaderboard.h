#pragma once

#include <string>
#include <vector>

#include "platform/ui/graphics.h"
#include "popups/popup.h"

class SongData;
struct Leaderboard;

// The best verified plays of one song's track on the score server, and the player's own rank;
// the arrows go through the song's tracks.
class PopupLeaderboard : public Popup {
public:
    platform::Handle<platform::Text> textTitle;
    platform::Handle<platform::Text> textTrack;
    std::vector<platform::Handle<platform::Text>> textRows; // one per place shown
    platform::Handle<platform::Text> textYou;
    platform::Handle<platform::Text> textStatus;

    void SetData(int songId);
    void NextTrack() { ShowTrack(m_track + 1); }
    void PreviousTrack() { ShowTrack(m_track - 1); }

private:
    void ShowTrack(int track);
    void ShowBoard(int request, const Leaderboard& board);

    int m_songId = -1;
    int m_track = 0;
    int m_tracks = 0;
    int m_request = 0; // answers to older requests are dropped
};
