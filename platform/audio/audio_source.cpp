/*
 * Gives a component its playback controls by editing one mixer channel under the mixer's lock. The
 * channel is opened on first need and closed with the source. Playing and resuming require an
 * active, enabled source, while pausing and stopping do not. The main clip has a state and a
 * position; one-shots run beside it and are cut off only by stop() or by the channel closing.
 */
#include "audio_source.h"

#include <algorithm>

namespace platform {

AudioSource::~AudioSource() {
    // A source that never needed a channel has no mixer pointer and nothing to close.
    if (m_mixer) m_mixer->close_channel(m_channel);
}

AudioMixer::ChannelId AudioSource::channel() {
    if (!m_mixer) {
        m_mixer = &engine().module<AudioMixer>();
        m_channel = m_mixer->open_channel();
    }
    return m_channel;
}

void AudioSource::set_clip(std::shared_ptr<const AudioClip> clip) {
    // The old clip is released after the mixer's lock.
    std::shared_ptr<const AudioClip> old = std::move(clip);
    change([&](Channel& c) {
        std::swap(c.clip, old);
        // A new clip waits at its start until play() is called; one-shots already sounding carry
        // on.
        c.state = PlaybackState::Stopped;
        c.position = 0;
    });
}

void AudioSource::clear_clip() {
    set_clip(nullptr);
}

std::shared_ptr<const AudioClip> AudioSource::clip() const {
    return read([](const Channel& c) { return c.clip; });
}

void AudioSource::set_loop(Loop loop) {
    change([&](Channel& c) { c.loop = loop; });
}

Loop AudioSource::loop() const {
    return read([](const Channel& c) { return c.loop; });
}

void AudioSource::set_volume(float volume) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    change([&](Channel& c) { c.volume = volume; });
}

float AudioSource::volume() const {
    return read([](const Channel& c) { return c.volume; });
}

void AudioSource::play() {
    if (!is_active_and_enabled()) return;
    change([](Channel& c) {
        if (!c.clip) return;
        c.state = PlaybackState::Playing;
        // Playing again restarts a clip that is already playing or paused; resume() is the call
        // that keeps the position.
        c.position = 0;
    });
}

void AudioSource::pause() {
    if (!m_mixer) return;
    m_mixer->with_channel(m_channel, [](Channel& c) {
        // Only a playing clip can become paused, so a later resume() cannot start one that was
        // stopped. One-shots keep sounding, because the mixer does not check this state for them.
        if (c.state == PlaybackState::Playing) c.state = PlaybackState::Paused;
    });
}

void AudioSource::resume() {
    if (!m_mixer || !is_active_and_enabled()) return;
    m_mixer->with_channel(m_channel, [](Channel& c) {
        if (c.state == PlaybackState::Paused) c.state = PlaybackState::Playing;
    });
}

void AudioSource::stop() {
    if (!m_mixer) return;
    std::vector<Voice> silenced; // released after the lock
    m_mixer->with_channel(m_channel, [&](Channel& c) {
        c.state = PlaybackState::Stopped;
        c.position = 0;
        // Takes the one-shots out as well, unlike pause().
        silenced.swap(c.one_shots);
    });
}

void AudioSource::play_one_shot(std::shared_ptr<const AudioClip> clip, float volume) {
    if (!clip || clip->frame_count() == 0 || !is_active_and_enabled()) return;
    // This volume is multiplied by the channel's and the master volume when mixed, so 0.5 on a
    // channel at 0.5 sounds at 0.25.
    Voice voice{std::move(clip), 0, std::clamp(volume, 0.0f, 1.0f), false};
    change([&](Channel& c) { c.one_shots.push_back(std::move(voice)); });
}

PlaybackState AudioSource::state() const {
    return read([](const Channel& c) { return c.state; });
}

double AudioSource::time() const {
    return read([](const Channel& c) {
        // A paused clip still reports its position: 66150 frames at 44100 Hz gives 1.5 seconds.
        if (c.state == PlaybackState::Stopped || !c.clip) return 0.0;
        return c.position / c.clip->sample_rate();
    });
}

std::size_t AudioSource::one_shot_count() const {
    return read([](const Channel& c) {
        // Finished one-shots can stay in the list until the mixer's next time step, so the
        // vector's size could be too high.
        return static_cast<std::size_t>(std::count_if(c.one_shots.begin(), c.one_shots.end(),
                                                      [](const auto& v) { return !v.finished; }));
    });
}

void AudioSource::on_disable() {
    // Stops instead of pausing, so the position and one-shots are dropped and resume() has nothing
    // to continue after re-enabling.
    stop();
}

} // namespace platform
