#pragma once
// All sound goes through here: one music channel holding one track at a time, and an effects
// channel on which one-shots layer. Sounds are addressed by clip name; a name that is not
// registered plays nothing.

#include <string>

#include "app/mono_singleton.h"
#include "audio/sound_lists.h"
#include "platform/audio/audio_source.h"
#include "platform/scene.h"

class SoundManager : public MonoSingleton<SoundManager> {
public:
    platform::Handle<platform::AudioSource> AS_Music;
    platform::Handle<platform::AudioSource> AS_SFX;
    platform::TemplateRef SFXListPrefab = nullptr;
    platform::TemplateRef MusicListPrefab = nullptr;

    void PlayMusic(const std::string& key, bool isLoop);
    void PlayMusic(AudioClipRef clip, bool isLoop);
    void PauseMusic();
    void ResumeMusic();
    void RemoveMusic();
    std::string GetPlayingMusicClipName() const;
    AudioClipRef GetPlayingMusicClip() const;
    AudioClipRef GetMusicClip(const std::string& musicKey);
    void PlaySFX(const std::string& key);
    void PlaySFX(AudioClipRef clip);
    // The options' volumes, in percent, from now on.
    void SetVolumes(int musicPercent, int effectPercent);

protected:
    void awake() override;
    // Hands the output's latency, once known, to the player record (a new player's delay).
    void update() override;

private:
    void TraceMusic(const char* op, bool loop) const;
    bool m_latencyOffered = false;
    int m_musicPercent = 100;
    int m_effectPercent = 100;
};
