/*
 * Looks clips up by name in maps that are filled from the lists at creation. Effects are found
 * only there, while music may also be known just by its path: GetMusic then fetches the clip and
 * stores it in the map for later calls.
 */
#include "audio/sound_lists.h"

#include "audio/clip_cache.h"

namespace {

void Fill(std::map<std::string, AudioClipRef, std::less<>>& map,
          const std::vector<AudioClipRef>& list) {
    // Empty entries are skipped, and of two clips with one name the later wins.
    for (const AudioClipRef& clip : list)
        if (clip) map[clip->name()] = clip;
}

AudioClipRef Find(const std::map<std::string, AudioClipRef, std::less<>>& map,
                  std::string_view name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

} // namespace

void MusicList::awake() {
    MonoSingleton<MusicList>::awake();
    Fill(dicMusicList, listMusicClip);
}

AudioClipRef MusicList::GetMusic(std::string_view type) {
    if (AudioClipRef clip = Find(dicMusicList, type)) return clip;
    auto listed = listMusicPath.find(type);
    if (listed == listMusicPath.end()) return nullptr;
    AudioClipRef clip = engine().module<ClipCache>().Get(listed->second);
    // The clip takes its listed key as its name, which the trace and GetPlayingMusicClipName then
    // report.
    if (clip) clip = clip->renamed(listed->first);
    dicMusicList[listed->first] = clip;
    return clip;
}

bool MusicList::HasMusic(std::string_view type) const {
    return dicMusicList.find(type) != dicMusicList.end() ||
           listMusicPath.find(type) != listMusicPath.end();
}

void SFXList::awake() {
    MonoSingleton<SFXList>::awake();
    Fill(dicSFXList, listSFXClip);
}

AudioClipRef SFXList::GetSFX(std::string_view type) const {
    return Find(dicSFXList, type);
}
