/*
 * Polls the game and board singletons every frame for a cue's visibility and a bar's fill, with a
 * resting answer while a manager or the notes are missing.
 */
#include "gameplay/screen/game_cues.h"

#include <algorithm>

#include "gameplay/game_board_manager.h"
#include "gameplay/game_manager.h"

bool ReadyCue::Wanted() {
    if (!GameManager::HasInstance() || !GameBoardManager::HasInstance()) return false;
    const GameManager& game = GameManager::Instance();
    const GameBoardManager& board = GameBoardManager::Instance();
    if (!game.isPlayingGame || board.track.notes.empty()) return false;
    // The distance is in board units, so the second is scaled by the speed: at speed 8 the cue
    // goes once the first note is 8 units away.
    return board.GetNotePos(board.track.notes.front().time) > kClearSeconds * board.boardSpeed;
}

void ReadyCue::update() {
    platform::Object* shown = cue.get();
    if (!shown) return;
    bool wanted = Wanted();
    if (shown->active_self() != wanted) shown->set_active(wanted);
}

float SongProgressBar::Progress() {
    if (!GameBoardManager::HasInstance()) return 0;
    const GameBoardManager& board = GameBoardManager::Instance();
    if (board.track.notes.empty()) return 0;
    const tapline::SongNote& last = board.track.notes.back();
    float length = (last.time + last.duration) * board.boardSpeed;
    // A chart without length counts as finished, which also avoids dividing by zero.
    if (length <= 0) return 1;
    // The note container moves down from the line as the chart goes by.
    return std::clamp(-board.GetNotePos(0.0f) / length, 0.0f, 1.0f);
}

void SongProgressBar::update() {
    if (platform::Image* image = fill.get()) image->set_fill_amount(Progress());
}
