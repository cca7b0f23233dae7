/*
 * Hands out and retires the slot and generation pairs that handles check, reusing freed slots last
 * in, first out.
 */
#include "handle.h"

namespace platform {

LivenessTable& LivenessTable::get() {
    static LivenessTable table;
    return table;
}

LivenessTable::Key LivenessTable::acquire() {
    std::uint32_t slot;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(m_generations.size());
        m_generations.push_back(0);
    }
    std::uint32_t& generation = m_generations[slot];
    if (++generation == 0) generation = 1; // 0 means "never alive"
    return {slot, generation};
}

void LivenessTable::release(Key key) {
    // A stale or default key is ignored, so a slot cannot enter the free list twice.
    if (!alive(key)) return;
    ++m_generations[key.slot];
    if (m_generations[key.slot] == 0) m_generations[key.slot] = 1;
    m_free.push_back(key.slot);
}

} // namespace platform
