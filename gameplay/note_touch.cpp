/*
 * Clears the note as soon as any touch begins that frame.
 */
#include "gameplay/note_touch.h"

#include "platform/engine.h"

void Note_Touch::NoteUpdate() {
    for (const platform::Touch& touch : engine().input().touches())
        if (touch.phase == platform::TouchPhase::Began) isClear = true;
}
