#pragma once
// The autoplayer: a perfect player who knows the chart and the clock. It acts only through the
// touch list: at the end of every frame it looks at the board and writes the touches of the
// next frame, as fingers would make them (taps at the line, holds kept down to their end,
// slides the right way, two-finger spreads, and the gestures a note tutorial asks for).

#include <array>
#include <functional>

#include "platform/handle.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/sequence.h"

class GameBoardManager;
class Note;

class Autoplayer : public platform::Component {
public:
    // Receives the touches of the next frame, in list order.
    using TouchSink = std::function<void(const platform::Touch&)>;
    TouchSink addTouch;

protected:
    void on_enable() override;

private:
    enum class Role { Tap, Hold, SlideArmed, SlideDone };
    struct Finger {
        bool down = false;
        int id = 0;
        Role role = Role::Tap;
        platform::Vec2 position;
        float direction = 0; // slides: -1 left, +1 right
        platform::Handle<Note> note;
    };

    platform::Sequence Play();
    void PlanNextFrame();
    // Carries on with the fingers already down; answers how many touches it wrote.
    int ContinueFingers(const GameBoardManager& board);
    void StartGesture(Note& note, int otherTouches);
    Finger* PutDown(Role role, platform::Vec2 at, float direction, Note& note);
    void Emit(Finger& finger, platform::TouchPhase phase, platform::Vec2 delta = {});
    bool Handling(const Note& note) const;
    bool IdInUse(int id) const;

    std::array<Finger, 6> fingers{};
    float tutorialWait = 0; // seconds the board has stood still on a tutorial note
};
