#include "audio_mixer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>

namespace platform {

namespace {

// Whole frames of a clip of `rate` between two game times; rounding each end separately keeps
// the sum over many frames exact. Rounded as doubles: a script's hitch of 3e38 s is past any
// integer type, and any gap past a clip's length ends it all the same.
double frames_between(double then, double now, int rate) {
    return std::round(now * rate) - std::round(then * rate);
}

// One clip channel's value for an output channel, from the frame's samples.
float channel_value(const float* frame, int channels, int out_channel, int out_channels) {
    if (channels == 1) return frame[0];
    if (out_channels == 1) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += frame[c];
        return sum / static_cast<float>(channels);
    }
    // Beyond the clip's own channels the pattern repeats (rare: more than stereo out).
    return frame[out_channel < channels ? out_channel : out_channel % channels];
}

// Adds `frames` output frames of `clip` from `position` on, scaled by `gain`. Returns true when a
// clip that does not loop has reached its end.
bool add_voice(const AudioClip& clip, double& position, Loop loop, float gain, float* out,
               std::size_t frames, int out_channels, int out_rate) {
    const std::size_t length = clip.frame_count();
    if (length == 0) return true;
    const double end = static_cast<double>(length);
    const double step = static_cast<double>(clip.sample_rate()) / out_rate;
    const float* data = clip.samples().data();
    const auto channels = static_cast<std::size_t>(clip.channels());
    for (std::size_t i = 0; i < frames; ++i) {
        if (position >= end) {
            if (loop == Loop::Off) return true;
            position = std::fmod(position, end);
        }
        const auto i0 = static_cast<std::size_t>(position);
        const auto frac = static_cast<float>(position - static_cast<double>(i0));
        std::size_t i1 = i0 + 1;
        if (i1 >= length) i1 = loop == Loop::On ? 0 : length - 1;
        const float* from = data + i0 * channels;
        const float* to = data + i1 * channels;
        float* frame = out + i * static_cast<std::size_t>(out_channels);
        for (int c = 0; c < out_channels; ++c) {
            const float a = channel_value(from, clip.channels(), c, out_channels);
            const float b = channel_value(to, clip.channels(), c, out_channels);
            frame[c] += gain * (a + (b - a) * frac);
        }
        position += step;
    }
    return loop == Loop::Off && position >= end;
}

} // namespace

AudioMixer::AudioMixer(Engine& engine) : m_engine(engine), m_last_time(engine.time().time()) {}

AudioMixer::~AudioMixer() {
    // Sources live in scenes, which the engine destroys before its modules.
    assert(m_channels.empty() && "an AudioSource outlived the engine's mixer");
}

void AudioMixer::set_clock(AudioClock clock) {
    std::lock_guard lock(m_mutex);
    m_clock = clock;
}

AudioClock AudioMixer::clock() const {
    std::lock_guard lock(m_mutex);
    return m_clock;
}

void AudioMixer::set_master_volume(float volume) {
    std::lock_guard lock(m_mutex);
    m_master_volume = std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::master_volume() const {
    std::lock_guard lock(m_mutex);
    return m_master_volume;
}

AudioMixer::ChannelId AudioMixer::open_channel() {
    std::lock_guard lock(m_mutex);
    ChannelId id = m_next_id++;
    m_channels.emplace(id, Channel{});
    return id;
}

void AudioMixer::close_channel(ChannelId id) {
    Channel closed;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_channels.find(id);
        if (it == m_channels.end()) return;
        closed = std::move(it->second);
        m_channels.erase(it);
    }
    // `closed` and its clips are released here, outside the lock.
}

std::size_t AudioMixer::active_voice_count() const {
    std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (const auto& [id, channel] : m_channels) {
        if (channel.state == PlaybackState::Playing) ++count;
        for (const Voice& voice : channel.one_shots)
            if (!voice.finished) ++count;
    }
    return count;
}

void AudioMixer::after_time_advance(float /*dt*/) {
    const double now = m_engine.time().time();
    std::vector<Voice> finished; // declared before the lock: released after it
    std::lock_guard lock(m_mutex);
    const double then = std::exchange(m_last_time, now);
    for (auto& [id, channel] : m_channels) {
        if (m_clock == AudioClock::GameTime) {
            if (channel.state == PlaybackState::Playing && channel.clip) {
                const double length = static_cast<double>(channel.clip->frame_count());
                channel.position += frames_between(then, now, channel.clip->sample_rate());
                if (channel.position >= length) {
                    if (channel.loop == Loop::On && length > 0) {
                        channel.position = std::isfinite(channel.position)
                                               ? std::fmod(channel.position, length)
                                               : 0.0;
                    } else {
                        channel.state = PlaybackState::Stopped;
                        channel.position = 0;
                    }
                }
            }
            for (Voice& voice : channel.one_shots) {
                voice.position += frames_between(then, now, voice.clip->sample_rate());
                if (voice.position >= static_cast<double>(voice.clip->frame_count()))
                    voice.finished = true;
            }
        }
        auto done = std::stable_partition(channel.one_shots.begin(), channel.one_shots.end(),
                                          [](const Voice& v) { return !v.finished; });
        std::move(done, channel.one_shots.end(), std::back_inserter(finished));
        channel.one_shots.erase(done, channel.one_shots.end());
    }
}

void AudioMixer::mix(float* out, std::size_t frames, int channels, int sample_rate) {
    assert(channels > 0 && sample_rate > 0);
    const std::size_t count = frames * static_cast<std::size_t>(channels);
    std::fill(out, out + count, 0.0f);
    std::lock_guard lock(m_mutex);
    if (m_clock != AudioClock::Device) return;
    for (auto& [id, channel] : m_channels) {
        const float gain = channel.volume * m_master_volume;
        if (channel.state == PlaybackState::Playing && channel.clip) {
            if (add_voice(*channel.clip, channel.position, channel.loop, gain, out, frames,
                          channels, sample_rate)) {
                channel.state = PlaybackState::Stopped;
                channel.position = 0;
            }
        }
        for (Voice& voice : channel.one_shots) {
            if (voice.finished) continue;
            voice.finished = add_voice(*voice.clip, voice.position, Loop::Off, gain * voice.volume,
                                       out, frames, channels, sample_rate);
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

} // namespace platform
