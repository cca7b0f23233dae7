/*
 * Lets the player shape a practice run on a private copy of the set-up. SetData takes the song,
 * the copy and a callback, measures the chart, and places the density bars and sliders; the
 * handlers then change the copy and call Refresh to rewrite the texts. An unset end of the section
 * stands for the end of the song, so readers of it fall back to the measured length. StartPractice
 * closes the popup and passes the copy to the callback.
 */
#include "popups/popup_practice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "localisation/localizing_string_manager.h"
#include "platform/ui/rect_transform.h"

namespace {

void SetText(const platform::Handle<platform::Text>& label, const std::string& text) {
    if (platform::Text* t = label.get()) t->set_text(text);
}

std::string Clock(float seconds) {
    // Negative times count as 0 and fractions are dropped: 75.9 gives "1:15".
    const int whole = static_cast<int>(std::max(0.0f, seconds));
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

std::string OnOff(bool on) {
    return LocalizingStringManager::Instance().GetLangValue(on ? "Options_On" : "Options_Off");
}

// Looks at the end of each note, not its start, since a long note can outlast one that begins
// later. A chart without notes gives 0.
float ChartLength(const tapline::SongNoteData& chart) {
    float end = 0;
    for (const tapline::SongNoteTrack& track : chart.tracks)
        for (const tapline::SongNote& note : track.notes)
            end = std::max(end, note.time + note.duration);
    return end;
}

} // namespace

std::vector<float> PopupPractice::NoteDensity(const tapline::SongNoteData& chart, float length,
                                              int bars) {
    std::vector<float> density(static_cast<std::size_t>(std::max(bars, 1)), 0.0f);
    // Written as a negation so that NaN is turned away along with zero and negative lengths,
    // before the division below.
    if (!(length > 0)) return density;
    for (const tapline::SongNoteTrack& track : chart.tracks)
        for (const tapline::SongNote& note : track.notes) {
            // With 40 bars over 120 seconds, a note at 30 falls in bar 10. A note at exactly 120
            // would give 40, so the clamp puts it in the last bar, 39.
            auto bar = static_cast<std::size_t>(std::clamp(
                note.time / length * static_cast<float>(bars), 0.0f, static_cast<float>(bars - 1)));
            density[bar] += 1;
        }
    // Stays 0 when no note was counted; the check below then avoids dividing by it.
    const float most = *std::max_element(density.begin(), density.end());
    if (most > 0)
        for (float& d : density)
            d /= most;
    return density;
}

void PopupPractice::SetData(SongData* newSong, PracticeSetup newSetup,
                            std::function<void(PracticeSetup)> start) {
    song = newSong;
    setup = newSetup;
    onStart = std::move(start);
    length = song && song->trackData ? ChartLength(*song->trackData) : 0;
    const std::vector<float> density = song && song->trackData
                                           ? NoteDensity(*song->trackData, length, kDensityBars)
                                           : std::vector<float>(kDensityBars, 0.0f);
    for (std::size_t i = 0; i < densityBars.size() && i < density.size(); ++i)
        if (platform::Image* bar = densityBars[i].get()) {
            platform::RectTransform& rect = platform::rect_transform(bar->object());
            // The top anchor sets the height. An empty share still shows a stub of 0.08, a
            // half-full one reaches 0.54, and the fullest reaches 1.
            rect.set_anchor_max({rect.anchor_max().x, 0.08f + 0.92f * density[i]});
        }
    // The range is set before the values, so they are placed on this song's scale. The minimum of
    // 1 keeps a usable range when there is no chart.
    for (auto* slider : {sliderFrom.get(), sliderTo.get()})
        if (slider) slider->set_max_value(std::max(length, 1.0f));
    // Set without notice, so that filling in the set-up is not taken for a move by the player.
    if (platform::Slider* from = sliderFrom.get())
        from->set_value(setup.from, platform::Notify::No);
    if (platform::Slider* to = sliderTo.get())
        to->set_value(setup.to ? *setup.to : std::max(length, 1.0f), platform::Notify::No);
    Refresh();
}

void PopupPractice::RateDown() {
    setup.rate = SnapPracticeRate(setup.rate - kPracticeRateStep);
    Refresh();
}

void PopupPractice::RateUp() {
    setup.rate = SnapPracticeRate(setup.rate + kPracticeRateStep);
    Refresh();
}

void PopupPractice::ToggleLoop() {
    setup.loop = !setup.loop;
    Refresh();
}

void PopupPractice::ToggleRamp() {
    setup.ramp = !setup.ramp;
    // The ramp raises the rate between passes: it needs the loop.
    if (setup.ramp) setup.loop = true;
    Refresh();
}

// Whole seconds: a section starts and ends where the player can read it.
void PopupPractice::OnFromChanged(float seconds) {
    setup.from = std::floor(seconds);
    const float end = setup.to ? *setup.to : length;
    // Keeps the section at least one second long: with the end at 60, a start dragged to 60 goes
    // back to 59. An end below one second puts the start at 0.
    if (setup.from >= end - 1) setup.from = std::max(0.0f, end - 1);
    Refresh();
}

void PopupPractice::OnToChanged(float seconds) {
    const float to = std::ceil(seconds);
    // The whole rest of the song when the scrubber is at its end.
    if (to >= length) {
        setup.to.reset();
    } else {
        // The same second is kept from this side: with the start at 30, an end dragged to 20
        // becomes 31.
        setup.to = std::max(to, setup.from + 1);
    }
    Refresh();
}

void PopupPractice::StartPractice() {
    // Both are copied before closing, so the call at the end does not rely on the popup's fields
    // after OnPopupClose.
    std::function<void(PracticeSetup)> start = onStart;
    const PracticeSetup chosen = setup;
    OnPopupClose();
    if (start) start(chosen);
}

void PopupPractice::Refresh() {
    char rate[16];
    std::snprintf(rate, sizeof rate, "%.2fx", setup.rate);
    SetText(textRate, rate);
    SetText(textSection, Clock(setup.from) + " - " + Clock(setup.to ? *setup.to : length));
    SetText(textLoop, OnOff(setup.loop));
    SetText(textRamp, OnOff(setup.ramp));
}
