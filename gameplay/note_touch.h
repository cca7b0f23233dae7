#pragma once

#include "gameplay/note.h"

// A tap: cleared by any touch that begins.
class Note_Touch : public Note {
public:
    Note_Touch() : Note(NoteType::Note_Touch) {}
    void NoteUpdate() override;
};
