#include "gameplay/autoplayer.h"

#include <cmath>

#include "gameplay/game_board_manager.h"
#include "gameplay/note.h"
#include "gameplay/replay/replay_module.h"
#include "platform/engine.h"

using platform::TouchPhase;
using platform::Vec2;

namespace {

// Screen pixels, low on the screen where no control of the game screen lies.
constexpr Vec2 kTapAt{360, 400};
constexpr float kSlideStep = 60;
constexpr float kSpread = 100;
// A tutorial panel ignores touches for its first 0.3 s; wait a little longer before each try.
constexpr float kTutorialPatience = 0.4f;

} // namespace

void Autoplayer::on_enable() {
    // A game it plays, or helps to play, is marked as its replay.
    ReplayModule::Of(engine()).AutoplayerOn();
    start_sequence(Play());
}

platform::Sequence Autoplayer::Play() {
    while (true) {
        co_await platform::EndOfFrame();
        PlanNextFrame();
    }
}

bool Autoplayer::Handling(const Note& note) const {
    for (const Finger& finger : fingers)
        if (finger.down && finger.note.get() == &note) return true;
    return false;
}

bool Autoplayer::IdInUse(int id) const {
    for (const Finger& finger : fingers)
        if (finger.down && finger.id == id) return true;
    return false;
}

void Autoplayer::Emit(Finger& finger, TouchPhase phase, Vec2 delta) {
    finger.position += delta;
    if (addTouch) addTouch({finger.id, phase, finger.position, delta});
    if (phase == TouchPhase::Ended) finger = Finger{};
}

Autoplayer::Finger* Autoplayer::PutDown(Role role, Vec2 at, float direction, Note& note) {
    for (Finger& finger : fingers) {
        if (finger.down) continue;
        // The lowest finger id not in use, as touch screens number them.
        int id = 0;
        while (IdInUse(id))
            ++id;
        finger = {true, id, role, at, direction, platform::Handle<Note>(note)};
        Emit(finger, TouchPhase::Began);
        return &finger;
    }
    return nullptr;
}

int Autoplayer::ContinueFingers(const GameBoardManager& board) {
    int written = 0;
    const Note* front = board.FrontNote();
    for (Finger& finger : fingers) {
        if (!finger.down) continue;
        ++written;
        Note* note = finger.note.get();
        bool stillPlaying = note && note == front && !note->IsNoteClear();
        switch (finger.role) {
        case Role::Hold:
            if (stillPlaying)
                Emit(finger, TouchPhase::Stationary);
            else
                Emit(finger, TouchPhase::Ended);
            break;
        case Role::SlideArmed:
            if (stillPlaying) {
                finger.role = Role::SlideDone;
                Emit(finger, TouchPhase::Moved, {finger.direction * kSlideStep, 0});
            } else {
                Emit(finger, TouchPhase::Ended);
            }
            break;
        case Role::Tap:
        case Role::SlideDone:
            Emit(finger, TouchPhase::Ended);
            break;
        }
    }
    return written;
}

void Autoplayer::StartGesture(Note& note, int otherTouches) {
    switch (note.GetNoteType()) {
    case NoteType::Note_Touch:
        PutDown(Role::Tap, kTapAt, 0, note);
        break;
    case NoteType::Note_Touch_Long:
        PutDown(Role::Hold, kTapAt, 0, note);
        break;
    case NoteType::Note_Slide_Left:
        PutDown(Role::SlideArmed, kTapAt, -1, note);
        break;
    case NoteType::Note_Slide_Right:
        PutDown(Role::SlideArmed, kTapAt, 1, note);
        break;
    case NoteType::Note_Slide_Both:
        // Only a list of exactly these two touches arms the spread.
        if (otherTouches != 0) break;
        PutDown(Role::SlideArmed, {kTapAt.x - kSpread, kTapAt.y}, -1, note);
        PutDown(Role::SlideArmed, {kTapAt.x + kSpread, kTapAt.y}, 1, note);
        break;
    }
}

void Autoplayer::PlanNextFrame() {
    if (!GameBoardManager::HasInstance()) {
        for (Finger& finger : fingers)
            if (finger.down) Emit(finger, TouchPhase::Ended);
        return;
    }
    const GameBoardManager& board = GameBoardManager::Instance();
    int written = ContinueFingers(board);
    Note* front = board.FrontNote();
    if (!front || Handling(*front) || front->IsNoteClear()) {
        tutorialWait = 0;
        return;
    }

    const float step = board.boardSpeed * engine().time().delta_time();
    const float reach = board.judmentTime[2] * board.boardSpeed;
    const float now = board.GetNotePos(*front);
    const bool holdKind = front->GetNoteType() == NoteType::Note_Touch_Long;

    // Stopped on a tutorial note: its panel passes the touches on once it has settled.
    if (board.isBoardPause) {
        bool teaching = front->IsTutorialNote() && !front->IsTutorialClear() && now <= 0;
        tutorialWait = teaching ? tutorialWait + engine().time().delta_time() : 0;
        if (teaching && tutorialWait > kTutorialPatience) {
            tutorialWait = 0;
            StartGesture(*front, written);
        }
        return;
    }
    tutorialWait = 0;
    // A tutorial note waits for its stop on the line and its panel, a hold too: a hold already
    // held there would count as taught without its lesson.
    if (front->IsTutorialNote()) return;

    const float next = now - step; // where the note will be in the next frame
    if (std::fabs(next) > reach) return;
    // A slide needs its finger down one frame before it moves on the line.
    bool slideKind = !holdKind && front->GetNoteType() != NoteType::Note_Touch;
    float lead = slideKind ? step : 0;
    if (next <= step * 0.5f + lead) StartGesture(*front, written);
}
