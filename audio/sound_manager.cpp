/*
 * Plays music and effects on two audio sources and keeps their volumes at the player's options.
 * Creation makes the two registries under this object, and a key is turned into a clip by one of
 * them before the overload taking a clip does the playing. Each frame the options are compared
 * with the last volumes set, and the output's latency is offered to the player record until it is
 * accepted. A method whose source is gone plays nothing.
 */
#include "audio/sound_manager.h"

#include "app/object_generator.h"
#include "platform/audio/audio_mixer.h"
#include "platform/engine.h"
#include "player/player_data_manager.h"

using platform::AudioSource;

void SoundManager::awake() {
    // The base hook registers this instance; an override that left it out would leave that to the
    // search in Instance().
    MonoSingleton<SoundManager>::awake();
    // An unset template makes nothing here, and the registry's Instance() then creates an empty
    // one on first use if it finds none.
    ObjectGenerator::Instance().GenerateObject(SFXListPrefab, &object());
    ObjectGenerator::Instance().GenerateObject(MusicListPrefab, &object());
}

void SoundManager::SetVolumes(int musicPercent, int effectPercent) {
    // Remembered so that update() can tell a change. The sources take a fraction: 80 becomes 0.8.
    m_musicPercent = musicPercent;
    m_effectPercent = effectPercent;
    if (AudioSource* music = AS_Music.get())
        music->set_volume(static_cast<float>(musicPercent) / 100.0f);
    if (AudioSource* sfx = AS_SFX.get())
        sfx->set_volume(static_cast<float>(effectPercent) / 100.0f);
}

void SoundManager::update() {
    // The record's volumes as they are: a change on the options screen is heard at once.
    if (PlayerDataManager::HasInstance()) {
        const PlayerOptions& options = PlayerDataManager::Instance().userData.options;
        if (options.musicVolume != m_musicPercent || options.effectVolume != m_effectPercent)
            SetVolumes(options.musicVolume, options.effectVolume);
    }
    // HasInstance() is asked first because Instance() would create a missing manager.
    if (m_latencyOffered || !PlayerDataManager::HasInstance()) return;
    const std::optional<double> latency = engine().module<platform::AudioMixer>().output_latency();
    if (!latency) return;
    // Repeated each frame with that frame's duration until the record answers true; after that the
    // latency is not read again.
    m_latencyOffered =
        PlayerDataManager::Instance().OfferDeviceSoundDelay(*latency, engine().time().delta_time());
}

void SoundManager::TraceMusic(const char* op, bool loop) const {
    AudioSource* music = AS_Music.get();
    AudioClipRef clip = music ? music->clip() : nullptr;
    engine().trace("music", {{"op", op}, {"clip", clip ? clip->name() : ""}, {"loop", loop}});
}

void SoundManager::PlayMusic(const std::string& key, bool isLoop) {
    AudioClipRef clip = MusicList::Instance().GetMusic(key);
    if (!clip) return; // whatever plays goes on
    PlayMusic(clip, isLoop);
}

void SoundManager::PlayMusic(AudioClipRef clip, bool isLoop) {
    AudioSource* music = AS_Music.get();
    if (!music) return;
    music->set_loop(isLoop ? platform::Loop::On : platform::Loop::Off);
    music->set_clip(std::move(clip));
    music->play();
    TraceMusic("play", isLoop);
}

void SoundManager::PauseMusic() {
    AudioSource* music = AS_Music.get();
    if (!music) return;
    music->pause();
    TraceMusic("pause", music->loop() == platform::Loop::On);
}

void SoundManager::ResumeMusic() {
    AudioSource* music = AS_Music.get();
    if (!music) return;
    music->resume();
    TraceMusic("resume", music->loop() == platform::Loop::On);
}

void SoundManager::RemoveMusic() {
    AudioSource* music = AS_Music.get();
    if (!music) return;
    bool loop = music->loop() == platform::Loop::On;
    // Traced before the clip is cleared, since the trace reads the clip's name from the source.
    TraceMusic("remove", loop);
    music->stop();
    music->clear_clip();
}

AudioClipRef SoundManager::GetPlayingMusicClip() const {
    AudioSource* music = AS_Music.get();
    // A clip that is set but not playing counts as none.
    return music && music->is_playing() ? music->clip() : nullptr;
}

std::string SoundManager::GetPlayingMusicClipName() const {
    AudioClipRef clip = GetPlayingMusicClip();
    return clip ? clip->name() : std::string();
}

AudioClipRef SoundManager::GetMusicClip(const std::string& musicKey) {
    return MusicList::Instance().GetMusic(musicKey);
}

void SoundManager::PlaySFX(const std::string& key) {
    AudioClipRef clip = SFXList::Instance().GetSFX(key);
    if (!clip) return;
    PlaySFX(clip);
}

void SoundManager::PlaySFX(AudioClipRef clip) {
    AudioSource* sfx = AS_SFX.get();
    if (!sfx || !clip) return;
    sfx->play_one_shot(clip);
    engine().trace("sfx", {{"name", clip->name()}});
}
