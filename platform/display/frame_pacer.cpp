/*
 * Keeps a due time on the current clock and advances it by one length per step, so lateness
 * carries over until it is caught up or exceeds the limit.
 */
#include "platform/display/frame_pacer.h"

namespace platform {

void FramePacer::set_clock(PaceClock& clock) {
    // Keeps the remaining wait unchanged: due at 10.5 with the old clock at 10 becomes 3.5 when
    // the new one reads 3.
    if (m_started) m_due += clock.now() - m_clock->now();
    m_clock = &clock;
}

double FramePacer::time_until_due() {
    if (!m_started) return 0;
    return m_due - m_clock->now();
}

FramePacer::Step FramePacer::begin_step(double length) {
    double now = m_clock->now();
    Step step;
    if (!m_started) {
        m_started = true;
        m_due = now;
    }
    step.lateness = now - m_due;
    if (step.lateness > m_options.max_lag) {
        m_due = now;
        step.resumed = true;
        ++m_hold_ups;
    }
    step.due = m_due;
    step.now = now;
    step.moment = m_due - length / 2;
    m_due += length;
    ++m_steps;
    // Behind still when the next step is due already: this one is not drawn.
    bool behind = now >= m_due;
    step.draw = !behind || m_undrawn >= m_options.max_undrawn_steps;
    m_undrawn = step.draw ? 0 : m_undrawn + 1;
    return step;
}

} // namespace platform
