/*
 * Collects one game's judgements with frames counted from its start: Begin clears the log, and Add
 * then appends.
 */
#include "gameplay/replay/play_log.h"

void PlayLog::Begin(std::uint64_t startFrame, std::size_t noteCount) {
    m_started = true;
    m_startFrame = startFrame;
    m_entries.clear();
    // A hold judges twice, every other note once.
    m_entries.reserve(2 * noteCount + 16);
}

void PlayLog::Add(std::uint64_t frame, JudgementType type, std::optional<float> pressOffset) {
    // Before the first Begin there is no start frame to count from, so the judgement is dropped.
    if (!m_started) return;
    m_entries.push_back({FrameOf(frame), type, pressOffset});
}

std::vector<float> PlayLog::PressOffsetsMs() const {
    std::vector<float> offsets;
    for (const JudgementEntry& entry : m_entries)
        if (entry.pressOffset) offsets.push_back(*entry.pressOffset * 1000.0f);
    return offsets;
}
