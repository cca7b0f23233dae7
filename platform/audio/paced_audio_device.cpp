#include "paced_audio_device.h"

#include <chrono>

namespace platform {

AudioDeviceInfo PacedAudioDevice::describe(int rate, std::size_t buffer_frames) {
    AudioDeviceInfo info;
    info.driver = "file";
    info.rate = rate;
    info.channels = 2;
    info.buffer_frames = buffer_frames;
    info.device_latency = static_cast<double>(buffer_frames) / rate;
    return info;
}

void PacedAudioDevice::start() {
    if (m_running.exchange(true)) return;
    m_thread = std::thread([this] { run(); });
}

void PacedAudioDevice::stop() {
    if (!m_running.exchange(false)) return;
    m_thread.join();
}

void PacedAudioDevice::run() {
    const AudioDeviceInfo& device = m_output.device();
    std::vector<float> buffer(device.buffer_frames * static_cast<std::size_t>(device.channels));
    const double period = static_cast<double>(device.buffer_frames) / device.rate;
    double due = audio_wall_now();
    while (m_running.load(std::memory_order_relaxed)) {
        const double wait = due - audio_wall_now();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        m_output.render(buffer.data(), device.buffer_frames, audio_wall_now());
        due += period;
        // Late buffers are made at once, so the file keeps the wall clock's time; after a long
        // hold-up (the process was stopped) it goes on from now instead.
        const double now = audio_wall_now();
        if (now - due > 5.0) due = now;
    }
}

} // namespace platform
