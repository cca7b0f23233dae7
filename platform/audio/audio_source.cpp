/*
 * Forwards a scene object's sound calls to one channel of the engine's mixer, which holds all the
 * playback state. Setting something or starting a sound opens the channel if needed; pause,
 * resume, stop and the queries leave an unopened source as it is. The queries then answer with
 * defaults: no clip, no loop, volume 1, Stopped.
 */
#include "audio_source.h"

#include <algorithm>

namespace platform {

AudioSource::~AudioSource() {
    if (m_mixer) m_mixer->close_channel(m_channel);
}

// A null m_mixer means no channel is open yet, and m_channel has no meaning until then.
AudioMixer& AudioSource::mixer() {
    if (!m_mixer) {
        m_mixer = &engine().module<AudioMixer>();
        m_channel = m_mixer->open_channel();
    }
    return *m_mixer;
}

// Null before first use, so callers check it; asking must not open a channel.
const AudioMixer::Channel* AudioSource::state_now() const {
    return m_mixer ? &m_mixer->channel(m_channel) : nullptr;
}

void AudioSource::set_clip(std::shared_ptr<const AudioClip> clip) {
    mixer().set_clip(m_channel, std::move(clip));
}

void AudioSource::clear_clip() {
    set_clip(nullptr);
}

std::shared_ptr<const AudioClip> AudioSource::clip() const {
    const auto* c = state_now();
    return c ? c->clip : nullptr;
}

void AudioSource::set_loop(Loop loop) {
    mixer().set_loop(m_channel, loop);
}

Loop AudioSource::loop() const {
    const auto* c = state_now();
    return c ? c->loop : Loop::Off;
}

void AudioSource::set_volume(float volume) {
    mixer().set_volume(m_channel, std::clamp(volume, 0.0f, 1.0f));
}

float AudioSource::volume() const {
    const auto* c = state_now();
    return c ? c->volume : 1.0f;
}

void AudioSource::play() {
    if (!is_active_and_enabled()) return;
    mixer().play(m_channel);
}

void AudioSource::pause() {
    if (m_mixer) m_mixer->pause(m_channel);
}

void AudioSource::resume() {
    if (m_mixer && is_active_and_enabled()) m_mixer->resume(m_channel);
}

void AudioSource::stop() {
    if (m_mixer) m_mixer->stop(m_channel);
}

void AudioSource::play_one_shot(std::shared_ptr<const AudioClip> clip, float volume) {
    // Refusing before mixer() is called means an ignored one-shot does not open a channel.
    if (!clip || clip->frame_count() == 0 || !is_active_and_enabled()) return;
    mixer().play_one_shot(m_channel, std::move(clip), std::clamp(volume, 0.0f, 1.0f));
}

PlaybackState AudioSource::state() const {
    const auto* c = state_now();
    return c ? c->state : PlaybackState::Stopped;
}

double AudioSource::time() const {
    const auto* c = state_now();
    if (!c || c->state == PlaybackState::Stopped || !c->clip) return 0.0;
    // The position is in clip frames: 66150 at 44100 Hz is 1.5 seconds.
    return c->position / c->clip->sample_rate();
}

std::size_t AudioSource::one_shot_count() const {
    const auto* c = state_now();
    return c ? c->one_shots.size() : 0;
}

void AudioSource::on_disable() {
    stop();
}

} // namespace platform
