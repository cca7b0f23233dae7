/*
 * Turns each buffer request of the audio device into a game time and a speed. publish() leaves the
 * offset between wall and game time; next_buffer() compares it with its own running position and
 * either steers gently or jumps. The running position belongs to the device's thread, and the
 * atomics carry the rest across threads.
 */
#include "audio_timeline.h"

#include <algorithm>
#include <cmath>

namespace platform {

void AudioTimeline::publish(double game_time, double due_wall_time) {
    m_offset.store(due_wall_time - game_time, std::memory_order_relaxed);
    // Stored after the offset with release order, so a thread that sees the flag also sees an
    // offset.
    m_ready.store(true, std::memory_order_release);
}

bool AudioTimeline::ready() const {
    return m_ready.load(std::memory_order_acquire);
}

AudioTimeline::Buffer AudioTimeline::next_buffer(double wall_now, std::size_t frames, int rate) {
    Buffer buffer;
    if (!ready()) return buffer;
    buffer.ready = true;
    // Wall time 100 with offset 90 and lead 0.02 gives game time 9.98.
    const double target = wall_now - m_offset.load(std::memory_order_relaxed) - m_settings.lead;
    const double seconds = static_cast<double>(frames) / rate;
    double error = target - m_next;
    if (!m_started || std::abs(error) > m_settings.jump_threshold) {
        // The first buffer also takes this branch but is not reported as a jump.
        buffer.jumped = m_started;
        if (m_started) m_jumps.fetch_add(1, std::memory_order_relaxed);
        m_started = true;
        m_next = target;
        m_speed = 1;
        m_filtered = 0;
        m_integral = 0;
        m_settled = 0;
        m_stat_max_error.store(0, std::memory_order_relaxed);
        error = 0;
    }
    // Buffers come with jitter: steer by the error averaged over a while.
    const double blend = std::min(1.0, seconds / m_settings.smoothing);
    m_filtered += blend * (error - m_filtered);
    const double limit = m_settings.max_speed_change;
    // The bound is 0.001 / 0.1 = 0.01 by default, so a long error cannot build up more correction
    // than the speed limit allows.
    m_integral = std::clamp(m_integral + m_filtered * seconds, -limit / m_settings.integral,
                            limit / m_settings.integral);
    const double change = m_settings.proportional * m_filtered + m_settings.integral * m_integral;
    m_speed = 1 + std::clamp(change, -limit, limit);

    buffer.start = m_next;
    buffer.speed = m_speed;
    // Advancing by the speed just handed out makes the next buffer start where this one ends.
    m_next += seconds * m_speed;

    m_settled += seconds;
    m_stat_error.store(m_filtered, std::memory_order_relaxed);
    m_stat_speed.store(m_speed, std::memory_order_relaxed);
    // The first seconds after a jump only find the device's pace.
    if (m_settled > 4 * m_settings.smoothing &&
        std::abs(m_filtered) > m_stat_max_error.load(std::memory_order_relaxed))
        m_stat_max_error.store(std::abs(m_filtered), std::memory_order_relaxed);
    return buffer;
}

AudioTimeline::Stats AudioTimeline::stats() const {
    Stats s;
    s.error = m_stat_error.load(std::memory_order_relaxed);
    s.max_error = m_stat_max_error.load(std::memory_order_relaxed);
    s.speed = m_stat_speed.load(std::memory_order_relaxed);
    s.jumps = m_jumps.load(std::memory_order_relaxed);
    return s;
}

} // namespace platform
