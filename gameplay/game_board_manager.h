#pragma once
// The board: carries the notes of one chart track down a single column towards the judgement
// line at constant speed. Once a frame (the MoveBoard sequence) it moves the note container,
// spawns the notes that come within sight, misses the ones that passed, lets the front note
// read the touches, hands a cleared note to its clear sequence, stops for a note tutorial and
// reports the end of the chart. Time and distance are one axis: boardSpeed units per second.

#include <array>
#include <vector>

#include "app/mono_singleton.h"
#include "gameplay/judgement_type.h"
#include "platform/scene.h"
#include "platform/sequence.h"
#include "songs/chart.h"

class Note;

class GameBoardManager : public MonoSingleton<GameBoardManager> {
public:
    float boardSpeed = 20;
    bool isBoardPause = false;
    // A note is created when its distance from the line falls below this.
    float boardStartDistance = 70;
    // The widest offset, in seconds, that still earns Perfect, Great and Good; the last one is
    // also the reach of touch input and the miss line.
    std::array<float, 3> judmentTime{0.05f, 0.12f, 0.2f};
    tapline::SongNoteTrack track;
    int noteIndex = 0;
    // The unjudged notes on the board in creation order; the first is the front note.
    std::vector<platform::Handle<Note>> noteList;
    // The note container; a child of the board, which sits on the judgement line.
    platform::Handle<platform::Object> noteParent;
    platform::TemplateRef noteSlideLeftPrefab = nullptr;
    platform::TemplateRef noteSlideRightPrefab = nullptr;
    platform::TemplateRef noteSlideBothPrefab = nullptr;
    platform::TemplateRef noteTouchPrefab = nullptr;
    platform::TemplateRef noteTouchLongPrefab = nullptr;

    // How fast the notes appear to travel, 0.5 to 2. Only the pictures change: a view between
    // the board and the note container stretches the way, the container and the rules keep
    // their units, so judgements are the same at every speed.
    float scrollSpeed = 1;
    void SetScrollSpeed(float speed);

    void SetBoard(const tapline::SongNoteTrack& newTrack);
    // Takes every note off and starts `newTrack` `leadIn` seconds ahead of the line, with the
    // board step going on (the practice loop).
    void RestartBoard(const tapline::SongNoteTrack& newTrack, float leadIn);
    // The board step; runs on the game controller from the lead-in's end until the scene ends.
    platform::Sequence MoveBoard();
    void PauseBoard() { isBoardPause = true; }
    void ResumBoard() { isBoardPause = false; }

    // World position of the judgement point.
    platform::Vec3 GetBoardPos() const;
    float TimeToDistance(float noteTime) const { return boardSpeed * noteTime; }
    // Distance from the line: positive ahead of it, negative past it.
    float GetNotePos(const Note& note) const;
    float GetNotePos(float time) const;
    JudgementType GetJudgementType(float noteDistanceGap) const;
    JudgementType GetJudgementType(const Note& note) const;
    // Within judmentTime[2] of the line, early or late.
    bool CanJudgementNote(const Note& note) const;
    // Takes the front notes within reach off the board unjudged (on revive).
    void RemoveJudmentAbleNote();

    // The front note, or none.
    Note* FrontNote() const;

private:
    Note* CreateNote(const tapline::SongNote& noteData);
    Note* CreateSlideNote(tapline::NoteSlideDir dir, float time);
    Note* CreateTouchNote(float time);
    Note* CreateTouchLongNote(float time, float duration);
    Note* PlaceNote(platform::TemplateRef prefab, float time);
    void RemoveFrontNote();
    platform::Handle<platform::Object> noteView;
    float NoteParentY() const;
};
