#pragma once
// The kinds of note on the board. Stored as their integer values (the player record keeps the
// kinds already taught), so the values never change.

#include <cstdint>

enum class NoteType : std::int32_t {
    Note_Touch = 0,
    Note_Touch_Long = 1,
    Note_Slide_Left = 2,
    Note_Slide_Right = 3,
    Note_Slide_Both = 4,
};
