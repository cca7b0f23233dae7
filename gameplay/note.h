#pragma once
// A note on the board. The board creates it from the chart, moves it, and, while it is the
// front note within reach of the line, asks it once a frame to read the touch list
// (NoteUpdate). Each kind decides from the touches whether it has been played (isClear); the
// board then starts its clear sequence, which judges it, plays the clear animation and gives
// the object back to the pool. The first note of each kind a player meets is a tutorial note.

#include <optional>

#include "platform/motion/animator.h"
#include "platform/scene.h"
#include "platform/sequence.h"
#include "player/note_type.h"
#include "songs/chart.h"

class Note : public platform::Component {
public:
    explicit Note(NoteType noteType) : type(noteType) {}

    platform::TemplateRef spawnParticlePrefab = nullptr;
    platform::TemplateRef clearParticlePrefab = nullptr;

    virtual void NoteUpdate() {}
    virtual platform::Vec3 GetSpawnEffectPosition() const;
    virtual platform::Vec3 GetClearEffectPosition() const;
    virtual bool IsTutorialClear() const { return isClear; }
    virtual bool CanRemove() const { return true; }
    virtual bool CanControl() const;
    virtual void OnNoteCreate();
    virtual void ClearNote();
    // Keeps the note's picture its own height on a board stretched by the scroll speed.
    virtual void FitScrollSpeed(float speed);

    void SetNoteData(const tapline::SongNote& data) { noteData = data; }
    const tapline::SongNote& GetNoteData() const { return noteData; }
    bool IsNoteClear() const { return isClear; }
    bool IsTutorialNote() const { return isTutorialNote; }
    NoteType GetNoteType() const { return type; }
    platform::Object* PlaySpawnEffect();
    // How late a press on this note is now, in seconds (negative: early); none for a tutorial
    // note.
    std::optional<float> PressOffset() const;
    platform::Object* PlayClearEffect();

protected:
    void awake() override;
    virtual platform::Sequence ClearCoroutine();
    // Read at the end of the frame in which the "Clear" trigger was set: by then the clear
    // animation has started on the first layer.
    float ClearAnimationLength() const;
    // Leaves the note container where it is, so the note stops moving with the board.
    void DetachFromBoard();

    bool isTutorialNote = false;
    bool isClear = false;
    platform::Handle<platform::Animator> anim;
    tapline::SongNote noteData;

private:
    NoteType type;
};
