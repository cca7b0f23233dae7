#pragma once
// An audio device without hardware: a thread that asks an AudioOutput for a buffer each time
// one is due on the wall clock, as a sound card would, but exactly on time and without drift.
// It stands in for a device when the sound only goes to a file (SDL's dummy and disk drivers
// keep no time of their own). Each buffer counts as heard one buffer after it is asked for.

#include <atomic>
#include <thread>
#include <vector>

#include "platform/audio/audio_output.h"

namespace platform {

class PacedAudioDevice {
public:
    // The device as an output describes it; `driver` names it in the trace.
    static AudioDeviceInfo describe(int rate = 48000, std::size_t buffer_frames = 512);

    explicit PacedAudioDevice(AudioOutput& output) : m_output(output) {}
    ~PacedAudioDevice() { stop(); }
    PacedAudioDevice(const PacedAudioDevice&) = delete;
    PacedAudioDevice& operator=(const PacedAudioDevice&) = delete;

    void start();
    // Waits for the buffer being made.
    void stop();

private:
    void run();

    AudioOutput& m_output;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

} // namespace platform
