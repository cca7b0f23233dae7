#pragma once
// What every audio device shares, whatever library or thread drives it: the device's thread
// calls render() for each buffer, which places the buffer on the game's clock (AudioTimeline),
// pulls the mixer for it and, when asked, copies it for a WAV file that a thread of its own
// writes. The main thread publishes each game step. render() allocates nothing, takes no lock
// and never waits for the main thread; a backend only adds the device itself (SDL's callback,
// a browser's audio worklet, a thread paced by the wall clock).
//
// Trace events: when the output starts,
//   {"event": "audio", "driver": ..., "rate": ..., "buffer": ..., "latencyMs": ...,
//    "deviceMs": ..., "leadMs": ...}
// with latencyMs from a game step to the sound it starts being heard (lead + device); and once
// the device has made its first buffer for the game,
//   {"event": "audio_clock", "firstFrameGameTime": ...}
// the game time at which the first frame the device was given (the recording's) is heard.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_timeline.h"
#include "platform/audio/wav_writer.h"
#include "platform/engine.h"

namespace platform {

struct AudioDeviceInfo {
    std::string driver; // "alsa", "pulseaudio", "file", ...
    int rate = 48000;
    int channels = 2;
    std::size_t buffer_frames = 512;
    // From handing the device a buffer's first frame to hearing it (its queue and driver).
    double device_latency = 0;
};

// Seconds on the clock the game's steps are paced by (the window's WallClock).
double audio_wall_now();

class AudioOutput {
public:
    // Sizes the timeline's lead for the device: a buffer plus a margin for a step's run, which
    // begins half a step after the moment its game time stands for (FramePacer::Step::moment).
    static constexpr double kLeadMargin = 0.008 + 0.01;

    AudioOutput(Engine& engine, AudioDeviceInfo device);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    const AudioDeviceInfo& device() const { return m_device; }
    // Game step to heard sound, in seconds.
    double latency() const { return m_timeline.settings().lead + m_device.device_latency; }

    // Main thread, before the device starts: everything rendered is also written to `file`.
    Status record_to(const std::filesystem::path& file);
    // Main thread: the mixer renders for this output from now on (traces `audio`) / no longer
    // (the device's thread has stopped).
    void start();
    void stop();

    // The device's thread: `frames` frames of `channels` interleaved samples, asked for at
    // audio_wall_now() = `now`.
    void render(float* out, std::size_t frames, double now);

    // Main thread, after each game step (see AudioTimeline::publish); traces `audio_clock`
    // once the device has made a buffer for the game.
    void publish_step(double game_time, double due_wall_time);

    struct Stats {
        std::uint64_t callbacks = 0;
        double callback_max_ms = 0;
        double callback_mean_ms = 0;
        std::uint64_t recorded_frames = 0;
        std::uint64_t record_dropped_frames = 0;
        AudioTimeline::Stats timeline;
        AudioRenderStats render;
    };
    Stats stats() const;
    // The stats as fields of a trace event.
    nlohmann::ordered_json stats_json() const;

private:
    void write_recording();

    Engine& m_engine;
    AudioMixer& m_mixer;
    AudioDeviceInfo m_device;
    AudioTimeline m_timeline;
    bool m_started = false;
    bool m_anchored = false;

    // Set by the device's thread at its first buffer once the game has stepped.
    std::atomic<bool> m_first_done{false};
    std::atomic<double> m_first_wall{0};
    std::atomic<std::uint64_t> m_first_frame{0};
    std::uint64_t m_frames = 0; // the device thread's count of frames given

    std::atomic<std::uint64_t> m_callbacks{0};
    std::atomic<double> m_callback_total{0};
    std::atomic<double> m_callback_max{0};

    // The recording: a ring of samples from the device's thread to the writer's.
    std::unique_ptr<WavWriter> m_wav;
    std::vector<float> m_ring;
    std::atomic<std::uint64_t> m_ring_head{0}; // samples written by the device thread
    std::atomic<std::uint64_t> m_ring_tail{0}; // samples taken by the writer
    std::atomic<std::uint64_t> m_dropped{0};
    std::atomic<bool> m_writing{false};
    std::thread m_writer;
};

} // namespace platform
