#pragma once
// The game board's templates: the five notes and their effects.

#include "platform/engine.h"

namespace game_templates {
inline constexpr const char* kNoteTouch = "NoteTouch";
inline constexpr const char* kNoteTouchLong = "NoteTouchLong";
inline constexpr const char* kNoteSlideLeft = "NoteSlideLeft";
inline constexpr const char* kNoteSlideRight = "NoteSlideRight";
inline constexpr const char* kNoteSlideBoth = "NoteSlideBoth";
inline constexpr const char* kNoteClearEffect = "NoteClearEffect";
inline constexpr const char* kHoldEffect = "NoteHoldEffect";

// Board units: a note is this wide; the hold's head is this tall (it sizes the hold's body).
inline constexpr float kNoteWidth = 2.4f;
inline constexpr float kHoldHeadHeight = 1.0f;
} // namespace game_templates

// Registers the templates once; later calls find them registered.
void RegisterGameTemplates(platform::Engine& engine);
