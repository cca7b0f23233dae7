#pragma once
// The one mixer of an engine (`engine.module<AudioMixer>()`). It holds what the game knows of
// every AudioSource — the main clip's state and position, the one-shots layered over it — and
// advances it with game time in the engine's after-time step, by whole sample counts: a clip
// played in frame k has advanced round(t * rate) - round(t_k * rate) frames at game time t.
// So what the game sees of its sounds is the same on every backend, with or without a device,
// and a game replays exactly.
//
// Sound is made apart from that, by an AudioRenderer on whichever thread pulls it. With
// Rendering::Off (the headless backend) nothing pulls, nothing is decoded and mix() gives
// silence. With Rendering::Device an audio device pulls mix() or mix_timed() from its own
// thread; every change the game makes is handed over as a command stamped with its game time,
// through a bounded queue that neither side waits on, and encoded clips are decoded ahead on a
// worker thread. With Rendering::Offline the main thread pulls (a render to a file, frame by
// frame) and decodes as it pulls, deterministically. When the queue overflows (a device that
// stopped pulling), the mixer sends its whole state again once there is room, so the sound
// catches up with the game instead of drifting from it.
//
// Threads: everything but mix() and mix_timed() is for the main thread. A backend stops its
// device's pulls before switching rendering off and before the engine goes away.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_renderer.h"
#include "platform/audio/stream_feeder.h"
#include "platform/engine.h"

namespace platform {

enum class PlaybackState { Stopped, Playing, Paused };
enum class Rendering { Off, Device, Offline };

class AudioMixer : public EngineModule {
public:
    explicit AudioMixer(Engine& engine);
    ~AudioMixer() override;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // A backend chooses once sounds may play; switching to Off or between pulling threads
    // only while nothing pulls.
    void set_rendering(Rendering rendering);
    Rendering rendering() const { return m_rendering; }
    // Scales everything the mixer outputs; 0 to 1.
    void set_master_volume(float volume);
    float master_volume() const;

    // The pulling thread: fills `frames` frames of `channels` interleaved samples at
    // `sample_rate`. The game's changes take effect at the start of the next pull, and
    // positions move by the output's rate. Silence with Rendering::Off.
    void mix(float* out, std::size_t frames, int channels, int sample_rate);
    // The pulling thread: the frames are the game's timeline from game time `start` on, each
    // output frame `speed` / sample_rate seconds of it; every change takes effect at the frame
    // of its game time (see audio_renderer.h). Silence with Rendering::Off.
    void mix_timed(float* out, std::size_t frames, int channels, int sample_rate, double start,
                   double speed);

    // The output's latency, from a game step to the sound it starts being heard, while a device
    // makes sound; none without one. Set by the backend; the calibration screen shows it.
    void set_output_latency(std::optional<double> seconds) { m_output_latency = seconds; }
    std::optional<double> output_latency() const { return m_output_latency; }

    // Any thread: the renderer's sounds must be placed afresh (its timeline jumped); the whole
    // state is sent again in the next frame.
    void request_state() { m_state_requested.store(true, std::memory_order_relaxed); }

    // Sounding voices as the game sees them: playing main clips plus one-shots not over.
    std::size_t active_voice_count() const;
    // The pulling thread's counts (any thread).
    AudioRenderStats render_stats() const;
    // Slots decoding encoded clips (tests, measurements).
    std::size_t streams_in_use() const;

    void after_time_advance(float dt) override;

private:
    friend class AudioSource;
    using ChannelId = std::uint32_t;

    struct OneShot {
        std::shared_ptr<const AudioClip> clip;
        double position = 0; // frames of the clip
        float volume = 1;
    };
    // What one AudioSource holds.
    struct Channel {
        std::shared_ptr<const AudioClip> clip;
        PlaybackState state = PlaybackState::Stopped;
        double position = 0; // frames of the clip
        float volume = 1;
        Loop loop = Loop::Off;
        std::vector<OneShot> one_shots;
    };

    // AudioSource's operations (see audio_source.h for what each does).
    ChannelId open_channel();
    void close_channel(ChannelId id);
    const Channel& channel(ChannelId id) const { return m_channels.at(id); }
    void set_clip(ChannelId id, std::shared_ptr<const AudioClip> clip);
    void set_loop(ChannelId id, Loop loop);
    void set_volume(ChannelId id, float volume);
    void play(ChannelId id);
    void pause(ChannelId id);
    void resume(ChannelId id);
    void stop(ChannelId id);
    void play_one_shot(ChannelId id, std::shared_ptr<const AudioClip> clip, float volume);

    // Hands a change to the renderer, when one renders.
    void send(AudioCommand command);
    AudioCommand play_command(ChannelId id, const Channel& channel);
    AudioCommand one_shot_command(ChannelId id, const Channel& channel, const OneShot& shot);
    // Reset, then every channel as it stands.
    void send_state();
    void release_returned();

    Engine& m_engine;
    std::map<ChannelId, Channel> m_channels;
    ChannelId m_next_id = 1;
    Rendering m_rendering = Rendering::Off;
    std::atomic<float> m_master_volume{1};
    double m_last_time = 0;
    bool m_resend = false;
    std::optional<double> m_output_latency;
    std::atomic<bool> m_state_requested{false};

    std::unique_ptr<AudioCommandQueue> m_commands;
    std::unique_ptr<AudioReturnQueue> m_returned;
    std::unique_ptr<StreamFeeder> m_feeder;
    std::unique_ptr<AudioRenderer> m_renderer;
};

} // namespace platform
