#include "gameplay/note_slide.h"

#include "platform/engine.h"

using platform::Touch;
using platform::TouchPhase;

void Note_Slide::OnNoteCreate() {
    Note::OnNoteCreate();
    isTouching = false;
    isClear = false;
    touchID = -1;
}

void Note_Slide::NoteUpdate() {
    for (const Touch& touch : engine().input().touches()) {
        if (isTouching && touch.finger_id == touchID) {
            // Only lifting the finger lets go of it; a cancelled touch stays tracked. Movement
            // the right way counts also in the frame in which the finger is lifted.
            if (touch.phase == TouchPhase::Ended) isTouching = false;
            float dx = touch.delta_position.x;
            if (direction < 0 ? dx < 0 : dx > 0) isClear = true;
        } else if (!isTouching && touch.phase == TouchPhase::Began) {
            touchID = touch.finger_id;
            isTouching = true;
        }
    }
}

void Note_SlideBoth::OnNoteCreate() {
    Note::OnNoteCreate();
    isTouching = false;
    leftTouchIndex = -1;
    rightTouchIndex = -1;
}

void Note_SlideBoth::NoteUpdate() {
    const platform::Input& input = engine().input();
    if (input.touch_count() != 2) {
        isTouching = false;
        return;
    }
    // The two fingers are told apart by their place in the list, decided once, when the second
    // one comes down.
    for (const Touch& touch : input.touches()) {
        if (!isTouching && touch.phase == TouchPhase::Began) {
            isTouching = true;
            bool swapped = input.touch(0).position.x > input.touch(1).position.x;
            leftTouchIndex = swapped ? 1 : 0;
            rightTouchIndex = swapped ? 0 : 1;
        }
    }
    if (isTouching && input.touch(leftTouchIndex).delta_position.x < 0 &&
        input.touch(rightTouchIndex).delta_position.x > 0)
        isClear = true;
}
