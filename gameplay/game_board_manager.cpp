/*
 * Runs a chart track on the board by sliding one container under the notes. A note keeps a fixed
 * local height of boardSpeed times its chart time, so its distance from the line is that height
 * plus the container's, and zero means due now. SetBoard or RestartBoard supplies the track and
 * the starting offset, then MoveBoard advances the container and, in a fixed order, spawns,
 * misses, updates and clears notes. These steps share noteList, whose first entry is the front
 * note, and noteIndex, the next chart note to spawn.
 */
#include "gameplay/game_board_manager.h"

#include <cmath>

#include "app/object_generator.h"
#include "gameplay/game_manager.h"
#include "gameplay/note.h"
#include "popups/game/popup_note_tutorial.h"
#include "popups/popup_manager.h"

using platform::NextFrame;
using platform::Sequence;
using tapline::NoteSlideDir;

// Starts the container gameDelay seconds above the line and rewinds spawning; unlike RestartBoard
// it leaves noteList as it is.
void GameBoardManager::SetBoard(const tapline::SongNoteTrack& newTrack) {
    track = newTrack;
    noteIndex = 0;
    if (platform::Object* parent = noteParent.get())
        parent->set_local_position({0, boardSpeed * GameManager::Instance().gameDelay, 0});
}

// The speed is stored before the container is looked up, so PlaceNote hands it to later notes even
// when no container exists yet.
void GameBoardManager::SetScrollSpeed(float speed) {
    scrollSpeed = speed;
    platform::Object* parent = noteParent.get();
    if (!parent) return;
    // At 1 the board keeps the shape it always had.
    if (!noteView && speed == 1) return;
    if (!noteView) {
        noteView = &engine().create_object("NoteView", &object());
        // Keeping the local position rather than the world one leaves NoteParentY unchanged, so
        // the judged distances do not jump when the view is inserted.
        parent->set_parent(noteView.get(), platform::KeepWorld::No);
    }
    noteView->set_local_scale({1, speed, 1});
}

void GameBoardManager::RestartBoard(const tapline::SongNoteTrack& newTrack, float leadIn) {
    ObjectGenerator& pool = ObjectGenerator::Instance();
    // Live notes go back to the pool before the list is cleared, since the list holds the handles
    // used to find them; handles that no longer resolve are skipped.
    for (platform::Handle<Note>& note : noteList)
        if (Note* live = note.get()) pool.UnActiveObject(live->object());
    noteList.clear();
    track = newTrack;
    noteIndex = 0;
    if (platform::Object* parent = noteParent.get())
        parent->set_local_position({0, boardSpeed * leadIn, 0});
}

float GameBoardManager::NoteParentY() const {
    platform::Object* parent = noteParent.get();
    return parent ? parent->local_position().y : 0.0f;
}

platform::Vec3 GameBoardManager::GetBoardPos() const {
    return object().position();
}

// Adds local heights only, so the stretch of noteView never enters the distance.
float GameBoardManager::GetNotePos(const Note& note) const {
    return note.object().local_position().y + NoteParentY();
}

float GameBoardManager::GetNotePos(float time) const {
    return NoteParentY() + boardSpeed * time;
}

// Tests the widest window first and relies on JudgementType values rising from Perfect in window
// order. With the default speed of 20, a gap of 3 units is 0.15 s: not above 0.2 but above 0.12,
// so n is 1 and the result has value 2.
JudgementType GameBoardManager::GetJudgementType(float noteDistanceGap) const {
    float seconds = std::fabs(noteDistanceGap / boardSpeed);
    for (int n = 2; n >= 0; --n)
        if (seconds > judmentTime[static_cast<std::size_t>(n)])
            return static_cast<JudgementType>(n + 1);
    return JudgementType::Perfect;
}

JudgementType GameBoardManager::GetJudgementType(const Note& note) const {
    return GetJudgementType(GetNotePos(note));
}

bool GameBoardManager::CanJudgementNote(const Note& note) const {
    return std::fabs(GetNotePos(note)) <= judmentTime[2] * boardSpeed;
}

Note* GameBoardManager::FrontNote() const {
    return noteList.empty() ? nullptr : noteList.front().get();
}

// Needs a non-empty list; callers get a note from FrontNote first.
void GameBoardManager::RemoveFrontNote() {
    noteList.erase(noteList.begin());
}

// Stops at the first front note out of reach, leaving it and those behind it in place.
void GameBoardManager::RemoveJudmentAbleNote() {
    while (Note* front = FrontNote()) {
        if (!CanJudgementNote(*front)) break;
        ObjectGenerator::Instance().UnActiveObject(front->object());
        RemoveFrontNote();
    }
}

Sequence GameBoardManager::MoveBoard() {
    // A track without notes has no end; the chart reader refuses such a track.
    if (track.notes.empty() || !noteParent) co_return;
    GameManager& game = GameManager::Instance();
    ObjectGenerator& pool = ObjectGenerator::Instance();
    co_await NextFrame();
    while (true) {
        // Read each step: the practice loop starts the board again on a new track.
        if (track.notes.empty()) break;
        const tapline::SongNote& last = track.notes.back();
        // The end includes the last note's duration: at speed 20, a hold at 30 s lasting 2 s gives
        // -640.
        const float endPosition = -(last.time + last.duration) * boardSpeed;
        const std::size_t noteCount = track.notes.size();
        // A pause skips the whole step; a pause that comes during the step (game over, the
        // tutorial) takes effect from the next frame.
        if (!isBoardPause) {
            platform::Object& parent = *noteParent;
            platform::Vec3 position = parent.local_position();
            position.y -= boardSpeed * engine().time().delta_time();
            parent.set_local_position(position);

            // Several notes may spawn in one frame. With the defaults, 70 units at speed 20 is 3.5
            // s ahead of the line.
            while (static_cast<std::size_t>(noteIndex) < noteCount &&
                   GetNotePos(track.notes[static_cast<std::size_t>(noteIndex)].time) <
                       boardStartDistance) {
                CreateNote(track.notes[static_cast<std::size_t>(noteIndex)]);
                // Advances even when CreateNote returns null, so an unknown label is passed over
                // instead of blocking the loop.
                ++noteIndex;
            }

            const float missLine = -(judmentTime[2] * boardSpeed);
            while (Note* front = FrontNote()) {
                // The strict comparison matches the inclusive reach in CanJudgementNote: a note
                // exactly on the miss line can still be judged. A front note that cannot be
                // removed yet also holds back the misses behind it.
                if (!front->CanRemove() || !(GetNotePos(*front) < missLine)) break;
                game.ApplyJugment(JudgementType::Miss);
                pool.UnActiveObject(front->object());
                RemoveFrontNote();
            }

            // Runs after the misses, so a note past the line's reach that was just removed takes
            // no touch.
            if (Note* front = FrontNote(); front && front->CanControl()) front->NoteUpdate();

            if (Note* front = FrontNote(); front && front->IsNoteClear()) {
                // The note leaves the list but is not returned to the pool here, unlike a missed
                // one.
                front->ClearNote();
                RemoveFrontNote();
            }

            if (Note* front = FrontNote(); front && front->IsTutorialNote() &&
                                           !front->IsTutorialClear() && GetNotePos(*front) <= 0) {
                game.PauseGame();
                if (auto* popup = dynamic_cast<PopupNoteTutorial*>(
                        PopupManager::Instance().Open(PopupType::PopupNoteTutorial, nullptr)))
                    popup->SetData(front);
            }

            // The loop keeps running after the end, so isClearGame prevents a repeated report once
            // it is set.
            if (parent.local_position().y < endPosition && !game.isClearGame) game.ClearGame();
        }
        co_await NextFrame();
    }
}

Note* GameBoardManager::CreateNote(const tapline::SongNote& noteData) {
    Note* note = nullptr;
    if (noteData.name == tapline::note_label::SlideLeft)
        note = CreateSlideNote(NoteSlideDir::Left, noteData.time);
    else if (noteData.name == tapline::note_label::SlideRight)
        note = CreateSlideNote(NoteSlideDir::Right, noteData.time);
    else if (noteData.name == tapline::note_label::SlideBoth)
        note = CreateSlideNote(NoteSlideDir::Both, noteData.time);
    else if (noteData.name == tapline::note_label::Touch)
        note = CreateTouchNote(noteData.time);
    else if (noteData.name == tapline::note_label::TouchLong)
        note = CreateTouchLongNote(noteData.time, noteData.duration);
    if (!note) return nullptr;
    noteList.emplace_back(note);
    // The chart data must be set before OnNoteCreate, because a hold takes its size from it.
    note->SetNoteData(noteData);
    note->OnNoteCreate();
    return note;
}

Note* GameBoardManager::CreateSlideNote(NoteSlideDir dir, float time) {
    switch (dir) {
    case NoteSlideDir::Left:
        return PlaceNote(noteSlideLeftPrefab, time);
    case NoteSlideDir::Right:
        return PlaceNote(noteSlideRightPrefab, time);
    case NoteSlideDir::Both:
        return PlaceNote(noteSlideBothPrefab, time);
    }
    return nullptr;
}

Note* GameBoardManager::CreateTouchNote(float time) {
    return PlaceNote(noteTouchPrefab, time);
}

Note* GameBoardManager::CreateTouchLongNote(float time, float /*duration*/) {
    // The hold sizes itself from its chart note when it is created.
    return PlaceNote(noteTouchLongPrefab, time);
}

// Position and rotation are set outright, whatever state the generated object arrives in. At speed
// 20, a note at 3 s sits at local height 60 and meets the line when the container reaches -60.
Note* GameBoardManager::PlaceNote(platform::TemplateRef prefab, float time) {
    Note* note = ObjectGenerator::Instance().GenerateObject<Note>(prefab, noteParent.get());
    if (!note) return nullptr;
    note->object().set_local_position({0, boardSpeed * time, 0});
    note->object().set_local_rotation(0);
    note->FitScrollSpeed(scrollSpeed);
    return note;
}
