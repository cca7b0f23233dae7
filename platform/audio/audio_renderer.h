#pragma once
// The sound-making half of the mixer, owned by whichever thread pulls sound (the audio device's,
// or the main thread for an offline render). The game's changes reach it as AudioCommands
// through a bounded queue, each stamped with the game time it was made at; the renderer keeps
// its own voices and applies each command at the output frame of that time, so a sound starts
// where the game started it, not where a buffer happened to begin. Positional commands carry
// the game's own position of the sound, so whatever the renderer did before cannot leave an
// offset behind. Rendering allocates nothing, frees nothing and takes no lock: clips it is done
// with go back to the main thread through a second queue, and encoded clips are read from
// rings that a feeder keeps decoded ahead (stream_feeder.h).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/spsc_queue.h"
#include "platform/audio/stream_feeder.h"

namespace platform {

enum class Loop { Off, On };

struct AudioCommand {
    enum class Op : std::uint8_t {
        None,
        Play,     // the channel's main sound from `position` (frames of the clip) at `time`
        StopMain, // the channel's main sound ends (pause, stop, another clip)
        StopAll,  // the main sound and every one-shot of the channel end
        OneShot,  // a one-shot from `position`, at `one_shot_volume`
        Volume,   // the channel's volume
        SetLoop,  // the main sound's loop flag
        Reset,    // everything ends; the game sends its whole state after it
    };
    Op op = Op::None;
    std::uint32_t channel = 0;
    double time = 0; // game time at which it takes effect
    double position = 0;
    float volume = 1; // the channel's volume
    float one_shot_volume = 1;
    Loop loop = Loop::Off;
    std::shared_ptr<const AudioClip> clip;
    StreamSlot* stream = nullptr; // where an encoded clip is decoded
};

using AudioCommandQueue = SpscQueue<AudioCommand, 1024>;
using AudioReturnQueue = SpscQueue<std::shared_ptr<const AudioClip>, 256>;

// What the rendering thread has seen, for traces and measurements; readable from any thread.
struct AudioRenderStats {
    std::uint64_t pulls = 0;
    std::uint64_t frames = 0;
    std::uint64_t late_commands = 0; // arrived after their output frame had been rendered
    double max_late_ms = 0;
    std::uint64_t underrun_frames = 0; // an encoded clip not decoded in time
    std::uint64_t dropped_voices = 0;  // every voice was in use
};

class AudioRenderer {
public:
    static constexpr std::size_t kVoices = 64;
    // Fade applied where a sound is cut or picks up again, so a pause does not click.
    static constexpr double kFadeSeconds = 0.002;

    // How the frames of a pull relate to the game's clock. Untimed: commands take effect at
    // the first frame of the pull after they arrive, and positions move by the output rate
    // (tests and outputs with no clock). Timed: output frame i is game time
    // start + i * speed / rate.
    struct Timing {
        bool timed = false;
        double start = 0;
        double speed = 1;
    };

    AudioRenderer(AudioCommandQueue& commands, AudioReturnQueue& returned);
    ~AudioRenderer();
    AudioRenderer(const AudioRenderer&) = delete;
    AudioRenderer& operator=(const AudioRenderer&) = delete;

    // Fills `frames` frames of `channels` interleaved samples at `rate`. Clips of other rates
    // are resampled by linear interpolation; mono clips go to every channel, a mono output
    // takes the average. Output is limited to [-1, 1].
    void render(float* out, std::size_t frames, int channels, int rate, const Timing& timing,
                float master_volume);

    // Only while nothing renders (the caller owns both queues then): ends every voice and
    // drops what they hold.
    void reset_now();

    AudioRenderStats stats() const;
    std::size_t voices_in_use() const;

private:
    struct Voice {
        // Retired: over, its clip waiting for room in the return queue.
        enum class State { Free, Sounding, Retired };
        State state = State::Free;
        bool main = false;
        bool stopping = false;
        std::uint32_t channel = 0;
        std::shared_ptr<const AudioClip> clip;
        StreamSlot* stream = nullptr;
        double position = 0; // unwrapped frames of the clip
        Loop loop = Loop::Off;
        float channel_volume = 1;
        float own_volume = 1;
        float fade = 1;
        float fade_step = 0; // per output frame; a stopping voice ends at 0
    };

    void apply(AudioCommand& command, double late_seconds, int rate);
    Voice* free_voice();
    Voice* main_voice(std::uint32_t channel);
    void fade_out(Voice& voice, int rate);
    // Ends a voice; its clip goes back to the main thread (later, if that queue is full).
    void end(Voice& voice);
    void return_clips();
    // Adds `frames` frames of the voice; ends it when it is over.
    void add(Voice& voice, float* out, std::size_t frames, int channels, int rate, double speed,
             float master_volume);

    AudioCommandQueue& m_commands;
    AudioReturnQueue& m_returned;
    std::array<Voice, kVoices> m_voices;
    std::vector<float> m_window; // decoded frames of an encoded clip for one piece

    std::atomic<std::uint64_t> m_pulls{0};
    std::atomic<std::uint64_t> m_frames{0};
    std::atomic<std::uint64_t> m_late{0};
    std::atomic<double> m_max_late{0};
    std::atomic<std::uint64_t> m_underruns{0};
    std::atomic<std::uint64_t> m_dropped{0};
};

} // namespace platform
