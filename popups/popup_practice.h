#pragma once
// The practice set-up for one song: the rate, the section (two scrubbers over the song's note
// density), the loop and the ramp. Start hands the set-up to whoever opened it.

#include <functional>
#include <vector>

#include "gameplay/practice.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "popups/popup.h"
#include "songs/song_data.h"

class PopupPractice : public Popup {
public:
    static constexpr int kDensityBars = 40;

    platform::Handle<platform::Text> textRate;
    platform::Handle<platform::Text> textSection;
    platform::Handle<platform::Text> textLoop;
    platform::Handle<platform::Text> textRamp;
    platform::Handle<platform::Slider> sliderFrom;
    platform::Handle<platform::Slider> sliderTo;
    // One bar per share of the song, as tall as its share of the notes.
    std::vector<platform::Handle<platform::Image>> densityBars;

    // The song's chart must be read (SetSongInfo). `start` gets the set-up on Start.
    void SetData(SongData* song, PracticeSetup setup, std::function<void(PracticeSetup)> start);
    const PracticeSetup& Setup() const { return setup; }

    void RateDown();
    void RateUp();
    void ToggleLoop();
    void ToggleRamp();
    void OnFromChanged(float seconds);
    void OnToChanged(float seconds);
    void StartPractice();

    // The notes of all tracks in each of `bars` equal shares of `length` seconds, the largest 1.
    static std::vector<float> NoteDensity(const tapline::SongNoteData& chart, float length,
                                          int bars);

private:
    void Refresh();
    SongData* song = nullptr;
    float length = 0;
    PracticeSetup setup;
    std::function<void(PracticeSetup)> onStart;
};
