#pragma once
// Watching a replay file from the start of the application (`tapline window --watch FILE`): once
// the application has come up to the lobby, the song's music is made ready (from the build, the
// cache or a download) and the replay plays, with its music, on a copy of the player's record.

#include <optional>

#include "gameplay/replay/replay_file.h"
#include "platform/object.h"

class SongData;

class ReplayWatchStarter : public platform::Component {
public:
    // `song` is the replay's, its chart already checked (FindReplaySong).
    void Watch(ReplayData replay, SongData& song);

protected:
    void update() override;

private:
    std::optional<ReplayData> m_replay;
    SongData* m_song = nullptr;
    bool m_asked = false;
};
