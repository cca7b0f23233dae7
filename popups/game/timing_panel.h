#pragma once
// The result's timing feedback: how early or late the game's presses were, as a small
// histogram of 40 ms bins, early on the left, with the average, the spread and the early and
// late counts.

#include <array>

#include "gameplay/replay/timing_feedback.h"
#include "platform/object.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"

class TimingPanel : public platform::Component {
public:
    platform::Handle<platform::Text> textMean;
    platform::Handle<platform::Text> textSpread;
    platform::Handle<platform::Text> textEarly;
    platform::Handle<platform::Text> textLate;
    // Each bar stands on the histogram's floor; its height shows its share of the fullest bin.
    std::array<platform::Handle<platform::RectTransform>, TimingSummary::kBins> bars;
    float barWidth = 12;
    float barHeight = 80;

    void Show(const TimingSummary& summary);
};
