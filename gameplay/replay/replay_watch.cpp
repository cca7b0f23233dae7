/*
 * Keeps one replay and its song until the lobby is showing and idle, then asks for the song's
 * audio clip and starts the replay from the callback.
 */
#include "gameplay/replay/replay_watch.h"

#include <iostream>

#include "app/scene_control_manager.h"
#include "gameplay/replay/replay_module.h"
#include "songs/song_data.h"

void ReplayWatchStarter::Watch(ReplayData replay, SongData& song) {
    m_replay = std::move(replay);
    m_song = &song;
    m_asked = false;
}

void ReplayWatchStarter::update() {
    if (!m_replay || m_asked) return;
    // The start-up runs its course first (services, the title's change to the lobby).
    const platform::Scene* scene = engine().active_scene();
    if (!scene || scene->name() != SceneTypeName(SceneType::Lobby) ||
        engine().scene_change_pending() || !SceneControlManager::HasInstance() ||
        SceneControlManager::Instance().loadSceneCoroutine.running())
        return;
    // Set before the request, so no later frame asks a second time while the clip is still on its
    // way.
    m_asked = true;
    // The callback may come after this component is gone: the handle then gives null, where a
    // plain pointer would dangle.
    platform::Handle<ReplayWatchStarter> self(this);
    m_song->SetAudioClip([self](AudioClipRef) {
        ReplayWatchStarter* starter = self.get();
        if (!starter || !starter->m_replay) return;
        ReplayModule& replays = ReplayModule::Of(starter->engine());
        if (auto playing = replays.Play(std::move(*starter->m_replay), *starter->m_song,
                                        ReplayModule::Mode::Watch);
            !playing)
            std::cerr << "warning: the replay cannot be watched: " << playing.error().message
                      << '\n';
        starter->m_replay.reset();
    });
}
