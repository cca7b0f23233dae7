#pragma once
// What one game's judgements were: their frames, counted from the game's start (the frame in
// which GameStart ran, as in `tapline simulate`), and for every judged press how late it was.
// Reserved at the start for the whole chart, so a judgement costs the heap nothing.

#include <cstdint>
#include <optional>
#include <vector>

#include "gameplay/judgement_type.h"

struct JudgementEntry {
    long long frame = 0;
    JudgementType type = JudgementType::Miss;
    // A press the player timed (taps, slides, a hold's press; not a tutorial note's): seconds
    // after the moment the note reached the line, negative when early.
    std::optional<float> pressOffset;
};

class PlayLog {
public:
    void Begin(std::uint64_t startFrame, std::size_t noteCount);
    void Add(std::uint64_t frame, JudgementType type, std::optional<float> pressOffset);

    bool Started() const { return m_started; }
    std::uint64_t StartFrame() const { return m_startFrame; }
    long long FrameOf(std::uint64_t engineFrame) const {
        return static_cast<long long>(engineFrame) - static_cast<long long>(m_startFrame);
    }
    const std::vector<JudgementEntry>& Entries() const { return m_entries; }
    // The judged presses' offsets in milliseconds, in judgement order.
    std::vector<float> PressOffsetsMs() const;

private:
    bool m_started = false;
    std::uint64_t m_startFrame = 0;
    std::vector<JudgementEntry> m_entries;
};
