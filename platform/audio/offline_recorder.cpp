/*
 * Writes the game clock's progress to a stereo WAV file, one stretch per frame.
 * after_time_advance() mixes from m_from up to the current time and finish() closes the file; a
 * failed write stays in m_status and stops further mixing.
 */
#include "offline_recorder.h"

#include <cmath>

namespace platform {

Status OfflineRecorder::start(const std::filesystem::path& file) {
    auto wav = WavWriter::open(file, kRate, 2);
    if (!wav) return wav.error();
    m_wav = std::move(*wav);
    m_from = m_engine.time().time();
    // Comes after the file is open, so a failed start leaves the mixer as it was.
    m_engine.module<AudioMixer>().set_rendering(Rendering::Offline);
    return Ok{};
}

void OfflineRecorder::after_time_advance(float) {
    if (!m_wav || !m_status) return;
    const double to = m_engine.time().time();
    // Whole samples from each end, so that no frame's share drifts.
    const long long frames = std::llround(to * kRate) - std::llround(m_from * kRate);
    // m_from stays put, so a step too short for a sample joins the next one.
    if (frames <= 0) return;
    m_buffer.resize(static_cast<std::size_t>(frames) * 2);
    m_engine.module<AudioMixer>().mix_timed(m_buffer.data(), static_cast<std::size_t>(frames), 2,
                                            kRate, m_from, 1.0);
    m_status = m_wav->write(m_buffer.data(), static_cast<std::size_t>(frames));
    m_from = to;
}

Status OfflineRecorder::finish() {
    if (!m_wav) return m_status;
    m_engine.module<AudioMixer>().set_rendering(Rendering::Off);
    Status closed = m_wav->close();
    m_wav.reset();
    // A write error outranks the result of closing.
    return m_status ? closed : m_status;
}

} // namespace platform
