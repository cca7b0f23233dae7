#pragma once
// The desktop's sound: an SDL2 audio device (48 kHz float stereo in buffers of 512 frames, or
// the rate and buffer the device insists on, which the mixer resamples to) whose callback is
// an AudioOutput's render(). Supports whatever SDL's drivers reach (PulseAudio, PipeWire,
// ALSA, and SDL's disk driver, which writes raw samples to a file). SDL's dummy and disk drivers
// keep no time of their own, so with them a recording is made by a PacedAudioDevice instead of
// the driver; the dummy driver without a recording is no sound at all.
//
// A device that cannot be opened leaves the game silent, said in one line on stderr; the game
// steps exactly as it would with sound. One that fails or disappears during the game (unplugged
// headphones) is closed with one line, and the default device is tried again every few seconds
// until one opens; the sounds then pick up where the game is. A recording stops with the device
// it was made from.
//
// Leaves out choosing among devices, capture, more than two channels, and measuring the
// driver's own latency: SDL2 does not report it, so the latency is estimated as one buffer
// queued ahead of the one being filled.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/audio_output.h"
#include "platform/audio/paced_audio_device.h"
#include "platform/engine.h"

namespace platform {

class SdlAudioDevice {
public:
    struct Options {
        // Everything the device is given is also written here.
        std::optional<std::filesystem::path> record;
        int rate = 48000;
        int buffer_frames = 512;
        // Seconds between attempts to open the default device again.
        double retry_seconds = 3;
    };

    // Opens the default device, or stays silent and says why.
    SdlAudioDevice(Engine& engine, Options options);
    ~SdlAudioDevice();
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Main thread, after each game step: places the step on the sound's clock, notices a device
    // that stopped, and retries a missing one.
    void step(double game_time, double due_wall_time);

    // The output in use, if any.
    AudioOutput* output() { return m_output.get(); }
    bool sounding() const { return m_output != nullptr; }
    // The SDL driver in use ("pulseaudio", "dummy", ...), or empty when SDL audio did not start.
    const std::string& driver() const { return m_driver; }

private:
    // Opens the default SDL device; answers why not.
    std::optional<std::string> open_device();
    void close_device();
    static void callback(void* self, std::uint8_t* stream, int bytes);

    Engine& m_engine;
    Options m_options;
    std::string m_driver;
    bool m_subsystem = false;
    std::uint32_t m_device = 0;
    std::unique_ptr<AudioOutput> m_output;
    std::unique_ptr<PacedAudioDevice> m_paced;
    bool m_recording = false; // the first device opened records, if asked
    double m_retry_at = -1;   // wall time of the next attempt; negative: none
    double m_next_check = 0;
};

} // namespace platform
