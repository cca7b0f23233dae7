/*
 * Turns a TimingSummary into bar heights and up to four lines of text. Show sets the bars first,
 * then writes either one line saying there is nothing to measure or the four localised figures.
 * Bars and labels whose handles are empty are skipped.
 */
#include "popups/game/timing_panel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "localisation/localizing_string_manager.h"

namespace {

void SetText(const platform::Handle<platform::Text>& label, const std::string& text) {
    if (platform::Text* t = label.get()) t->set_text(text);
}

std::string Line(const char* key, const std::string& value) {
    return FormatParam(LocalizingStringManager::Instance().GetLangValue(key), value);
}

std::string WholeMs(float ms, bool sign) {
    // Rounded before the sign is chosen: 12.6 gives +13, while 0.4 gives a plain 0 rather than +0.
    long rounded = std::lround(ms);
    // Appended, not added to a literal: GCC 12 at -O3 warns falsely on "+" + std::string.
    std::string text = sign && rounded > 0 ? "+" : "";
    text += std::to_string(rounded);
    return text;
}

} // namespace

void TimingPanel::Show(const TimingSummary& summary) {
    const int fullest = *std::max_element(summary.histogram.begin(), summary.histogram.end());
    for (std::size_t i = 0; i < bars.size(); ++i)
        if (platform::RectTransform* bar = bars[i].get()) {
            // A bin of 2 beside a fullest bin of 8 gets 0.25, a height of 20 at the default 80.
            // With every bin empty the share is 0, which avoids dividing by zero.
            float share = fullest ? static_cast<float>(summary.histogram[i]) / fullest : 0;
            // A sliver even for an empty bin, so the row reads as a scale.
            bar->set_size_delta({barWidth, std::max(2.0f, share * barHeight)});
        }
    if (summary.presses == 0) {
        SetText(textMean,
                LocalizingStringManager::Instance().GetLangValue("Popup_Result_TimingNone"));
        SetText(textSpread, "");
        SetText(textEarly, "");
        SetText(textLate, "");
        return;
    }
    SetText(textMean, Line("Popup_Result_TimingMean", WholeMs(summary.meanMs, true)));
    SetText(textSpread, Line("Popup_Result_TimingSpread", WholeMs(summary.spreadMs, false)));
    SetText(textEarly, Line("Popup_Result_TimingEarly", std::to_string(summary.early)));
    SetText(textLate, Line("Popup_Result_TimingLate", std::to_string(summary.late)));
}
