/*
 * Steps one scripted frame once background work has settled, or fails when the run's deadline
 * passes first.
 */
#include "platform/headless/headless_runner.h"

#include <algorithm>
#include <cstdio>

namespace platform {

Status HeadlessFrames::run_frame(FrameInput& scripted, double time_step) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kReport = std::chrono::seconds(5);
    const auto began = Clock::now();
    // Waits in slices of at most five seconds, cut at the deadline: with a 12 s limit, work stuck
    // from the start is reported at about 5 s and 10 s and fails at 12 s.
    while (!m_engine.settle_background_work(std::min(Clock::now() + kReport, m_deadline))) {
        if (Clock::now() >= m_deadline) return timeout_reached(m_timeout);
        const auto waited = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began);
        std::fprintf(stderr,
                     "tapline: before frame %llu: still waiting for a download after %lld s\n",
                     static_cast<unsigned long long>(m_engine.time().frame_count() + 1),
                     static_cast<long long>(waited.count()));
    }
    m_engine.run_frame(scripted, time_step);
    return Ok{};
}

} // namespace platform
