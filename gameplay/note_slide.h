#pragma once
// Slides: a touch that begins, then moves the right way.

#include "gameplay/note.h"

// Cleared by the tracked finger moving left (Note_SlideLeft) or right (Note_SlideRight).
class Note_Slide : public Note {
public:
    int touchID = -1;
    bool isTouching = false;

    void NoteUpdate() override;
    void OnNoteCreate() override;

protected:
    Note_Slide(NoteType type, float direction) : Note(type), direction(direction) {}

private:
    float direction; // -1 left, +1 right
};

class Note_SlideLeft : public Note_Slide {
public:
    Note_SlideLeft() : Note_Slide(NoteType::Note_Slide_Left, -1) {}
};

class Note_SlideRight : public Note_Slide {
public:
    Note_SlideRight() : Note_Slide(NoteType::Note_Slide_Right, 1) {}
};

// Exactly two touches, the left one moving left and the right one moving right in one frame.
class Note_SlideBoth : public Note {
public:
    Note_SlideBoth() : Note(NoteType::Note_Slide_Both) {}

    bool isTouching = false;
    int leftTouchIndex = -1;
    int rightTouchIndex = -1;

    void NoteUpdate() override;
    void OnNoteCreate() override;
};
