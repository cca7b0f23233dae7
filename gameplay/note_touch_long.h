#pragma once

#include "gameplay/board_sprite.h"
#include "gameplay/note.h"

// A hold: pressed (judged once) and kept down until its length has passed the line (judged
// again on release or completion). While held it stays in front and is never missed.
class Note_TouchLong : public Note {
public:
    Note_TouchLong() : Note(NoteType::Note_Touch_Long) {}

    int touchID = -1;
    bool isTouching = false;
    // The effect shown on the judgement point while the hold is held.
    platform::Handle<platform::Object> clearEffect;
    // Template data: the body drawn from the head along the board, the part already held, and
    // the head (only its height is read).
    platform::Handle<BoardSprite> imageTouchLongLength;
    platform::Handle<BoardSprite> imageTouching;
    platform::Handle<BoardSprite> imageNote;

    void NoteUpdate() override;
    platform::Vec3 GetClearEffectPosition() const override;
    bool IsTutorialClear() const override { return isTouching; }
    bool CanRemove() const override { return !isTouching; }
    bool CanControl() const override;
    void OnNoteCreate() override;
    // The body is a length of the board and stretches with it; only the head keeps its height.
    void FitScrollSpeed(float speed) override;
    void DestoryEffect();

protected:
    platform::Sequence ClearCoroutine() override;
    void on_disable() override;
    void on_destroy() override;

private:
    void LetGoOfEffect();
    // The pictures with `used` of the body gone and the head `headAt` above the note's point.
    void ShowConsumed(float used, float headAt);
    float BodyHeight() const;
    float HeldHeight() const;
    float scrollSpeed = 1;
};
