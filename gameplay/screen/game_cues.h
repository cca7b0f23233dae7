#pragma once
// Two displays that tell the player where the song stands: a "Ready" cue while a game has
// started but its first note is not yet in sight (the lead-in and the song's opening leave the
// board empty for many seconds), and a bar that fills as the chart goes by. Both only read the
// game; they decide nothing.

#include "platform/object.h"
#include "platform/ui/graphics.h"

class ReadyCue : public platform::Component {
public:
    // Gone this long before the first note reaches the line, as it comes into sight.
    static constexpr float kClearSeconds = 1.0f;

    platform::Handle<platform::Object> cue; // shown and hidden; its own animation pulses

    // Whether the cue belongs on the screen now.
    static bool Wanted();

protected:
    void update() override;
};

class SongProgressBar : public platform::Component {
public:
    platform::Handle<platform::Image> fill; // filled from the left

    // The share of the chart the board has carried past the line, 0 to 1: 0 before a game,
    // 1 once the last note's end has passed.
    static float Progress();

protected:
    void update() override;
};
