#pragma once
// The one mixer of an engine (`engine.module<AudioMixer>()`). It holds the playback state of
// every AudioSource — the main clip and the one-shots layered over it — and turns it into sound.
//
// Clocks. With AudioClock::GameTime (the default; the headless backend) positions advance in
// the engine's after-time step by whole sample counts derived from game time, so a run is
// deterministic: a clip played in frame k has advanced round(t * rate) - round(t_k * rate)
// frames at game time t, and nothing is heard. With AudioClock::Device (a desktop audio device)
// the device's pulls through mix() advance the positions; the after-time step only tidies up.
//
// Threads. Everything but mix() is called on the main thread by game code and the engine.
// mix() is for the audio device's thread. One mutex inside the mixer guards the channel list,
// so a main-thread change and a pull never see each other half done; a pull holds it only for
// the time one buffer takes to mix. The audio thread never frees a clip: it only marks a
// finished one-shot, and the main thread drops it in the after-time step. A backend stops its
// device's pulls before the engine (and with it the mixer) goes away.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/engine.h"

namespace platform {

enum class AudioClock { GameTime, Device };
enum class Loop { Off, On };
enum class PlaybackState { Stopped, Playing, Paused };

class AudioMixer : public EngineModule {
public:
    explicit AudioMixer(Engine& engine);
    ~AudioMixer() override;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // A backend chooses the clock once, before sounds play.
    void set_clock(AudioClock clock);
    AudioClock clock() const;
    // Scales everything the mixer outputs; 0 to 1.
    void set_master_volume(float volume);
    float master_volume() const;

    // Audio thread: fills `frames` frames of `channels` interleaved samples at `sample_rate`
    // (clips of other rates are resampled by linear interpolation; mono clips go to every
    // channel, a mono output takes the average). With the device clock the playing positions
    // advance by that much; with the game-time clock this writes silence, since positions
    // follow game time there. Output is limited to [-1, 1].
    void mix(float* out, std::size_t frames, int channels, int sample_rate);

    // Sounding voices: playing main clips plus one-shots not yet finished.
    std::size_t active_voice_count() const;

    void after_time_advance(float dt) override;

private:
    friend class AudioSource;
    using ChannelId = std::uint32_t;

    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        double position = 0; // in frames of the clip; fractional while resampling
        float volume = 1;
        bool finished = false;
    };
    // What one AudioSource holds: its main clip's state and its one-shots.
    struct Channel {
        std::shared_ptr<const AudioClip> clip;
        PlaybackState state = PlaybackState::Stopped;
        double position = 0;
        float volume = 1;
        Loop loop = Loop::Off;
        std::vector<Voice> one_shots;
    };

    ChannelId open_channel();
    void close_channel(ChannelId id);
    // Runs `f(Channel&)` under the lock; the channel must be open.
    template <class F>
    decltype(auto) with_channel(ChannelId id, F&& f) {
        std::lock_guard lock(m_mutex);
        return f(m_channels.at(id));
    }

    Engine& m_engine;
    mutable std::mutex m_mutex;
    std::map<ChannelId, Channel> m_channels;
    ChannelId m_next_id = 1;
    AudioClock m_clock = AudioClock::GameTime;
    float m_master_volume = 1;
    double m_last_time = 0;
};

} // namespace platform
