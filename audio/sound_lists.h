#pragma once
// The two sound registries: clip name -> clip, filled from their lists when created.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/mono_singleton.h"
#include "platform/audio/audio_clip.h"

using AudioClipRef = std::shared_ptr<const platform::AudioClip>;

class MusicList : public MonoSingleton<MusicList> {
public:
    std::map<std::string, AudioClipRef, std::less<>> dicMusicList;
    std::vector<AudioClipRef> listMusicClip;

    AudioClipRef GetMusic(std::string_view type) const;

protected:
    void awake() override;
};

class SFXList : public MonoSingleton<SFXList> {
public:
    std::map<std::string, AudioClipRef, std::less<>> dicSFXList;
    std::vector<AudioClipRef> listSFXClip;

    AudioClipRef GetSFX(std::string_view type) const;

protected:
    void awake() override;
};
