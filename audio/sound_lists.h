#pragma once
// The two sound registries: clip name -> clip, filled from their lists when created.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/mono_singleton.h"
#include "platform/audio/audio_clip.h"

using AudioClipRef = std::shared_ptr<const platform::AudioClip>;

// Shipped songs are minutes of music each: they are listed by resource path and decoded on
// first use, so the game neither waits for nor holds music nobody plays.
class MusicList : public MonoSingleton<MusicList> {
public:
    std::map<std::string, AudioClipRef, std::less<>> dicMusicList;
    std::vector<AudioClipRef> listMusicClip;
    // Clip name -> resource path of shipped music not decoded yet.
    std::map<std::string, std::string, std::less<>> listMusicPath;

    AudioClipRef GetMusic(std::string_view type);
    // Whether music of this name ships, without decoding it.
    bool HasMusic(std::string_view type) const;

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
