/*
 * Gathers running sums of the intervals between steps and between draws, and turns them into
 * means, deviations and maxima only when a summary is asked for. Times come in as seconds and go
 * out as milliseconds.
 */
#include "platform/display/frame_statistics.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>

namespace platform {

void FrameStatistics::Intervals::add(double now) {
    // A negative last time means there is no earlier event to measure from, so the first call only
    // records its time.
    if (last >= 0) {
        double ms = (now - last) * 1000.0;
        sum += ms;
        squares += ms * ms;
        max = std::max(max, ms);
        ++count;
    }
    last = now;
}

void FrameStatistics::reset(double now, double cpu_seconds) {
    *this = FrameStatistics{};
    m_start = now;
    m_cpu_start = cpu_seconds;
}

void FrameStatistics::step(double now, double lateness, double length, bool resumed) {
    ++m_counts.steps;
    if (lateness > length) ++m_counts.late_steps;
    if (resumed) ++m_counts.hold_ups;
    m_step.add(now);
}

void FrameStatistics::drawn(double now) {
    ++m_counts.draws;
    m_draw.add(now);
}

FrameStats FrameStatistics::summary(double now, double cpu_seconds) const {
    FrameStats s = m_counts;
    auto summarise = [](const Intervals& i, double& mean, double& sd, double& max) {
        if (i.count == 0) return;
        mean = i.sum / static_cast<double>(i.count);
        // Intervals of 10 and 20 ms give 250 - 15 * 15 = 25, a deviation of 5. Rounding can push
        // the difference just below zero, hence the clamp before the root.
        sd = std::sqrt(std::max(0.0, i.squares / static_cast<double>(i.count) - mean * mean));
        max = i.max;
    };
    summarise(m_step, s.step_mean_ms, s.step_sd_ms, s.step_max_ms);
    summarise(m_draw, s.draw_mean_ms, s.draw_sd_ms, s.draw_max_ms);
    s.wall_ms = (now - m_start) * 1000.0;
    s.cpu_ms = (cpu_seconds - m_cpu_start) * 1000.0;
    return s;
}

double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace platform
