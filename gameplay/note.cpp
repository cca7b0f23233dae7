/*
 * Gives the note kinds their shared behaviour: setup on creation, press timing, effects and the
 * clear sequence. OnNoteCreate must run each time a note is taken into use, because it resets what
 * the last use left behind. ClearNote then starts the coroutine that reports the judgement to
 * GameManager and finally gives the object back to the pool.
 */
#include "gameplay/note.h"

#include "app/object_generator.h"
#include "gameplay/game_board_manager.h"
#include "gameplay/game_manager.h"
#include "player/player_data_manager.h"

using platform::Sequence;

void Note::awake() {
    anim = get_component<platform::Animator>();
}

platform::Vec3 Note::GetSpawnEffectPosition() const {
    return object().position();
}

platform::Vec3 Note::GetClearEffectPosition() const {
    return object().position();
}

std::optional<float> Note::PressOffset() const {
    // A tutorial note is played on the stopped board: its timing is the tutorial's, not the
    // player's.
    if (isTutorialNote) return std::nullopt;
    const GameBoardManager& board = GameBoardManager::Instance();
    // Distance to the line over board speed gives seconds. A note still 0.5 ahead at speed 10
    // gives -0.05, an early press.
    return -board.GetNotePos(*this) / board.boardSpeed;
}

bool Note::CanControl() const {
    if (isTutorialNote) return false;
    return GameBoardManager::Instance().CanJudgementNote(*this);
}

void Note::OnNoteCreate() {
    isClear = false;
    PlayerDataManager& player = PlayerDataManager::Instance();
    bool done = player.IsTutorialCompleteNote(type);
    // Decided before the kind is marked as taught, so only the first note of a kind is a tutorial
    // note.
    isTutorialNote = !done;
    // The kind counts as taught from its first note's creation, whether or not it is reached.
    if (!done) player.AddTutorialCompleteNote(type);
}

void Note::ClearNote() {
    start_sequence(ClearCoroutine());
}

platform::Object* Note::PlaySpawnEffect() {
    platform::Object* effect =
        ObjectGenerator::Instance().GenerateObject(spawnParticlePrefab, nullptr);
    if (effect) effect->set_position(GetSpawnEffectPosition());
    return effect;
}

platform::Object* Note::PlayClearEffect() {
    platform::Object* effect =
        ObjectGenerator::Instance().GenerateObject(clearParticlePrefab, nullptr);
    if (effect) effect->set_position(GetClearEffectPosition());
    return effect;
}

void Note::DetachFromBoard() {
    object().set_parent(nullptr, platform::KeepWorld::Yes);
}

Sequence Note::ClearCoroutine() {
    PlayClearEffect();
    // Judgement and offset are taken while the note is still on the board; detaching comes after.
    GameManager::Instance().ApplyJugment(GameBoardManager::Instance().GetJudgementType(*this),
                                         PressOffset());
    DetachFromBoard();
    if (platform::Animator* animator = anim.get()) animator->set_trigger("Clear");
    co_await platform::EndOfFrame();
    co_await platform::Seconds(ClearAnimationLength());
    ObjectGenerator::Instance().UnActiveObject(object());
}

float Note::ClearAnimationLength() const {
    platform::Animator* animator = anim.get();
    // Without an animator the wait is zero and the note goes back almost at once.
    return animator ? animator->current_state_length(0) : 0.0f;
}

void Note::FitScrollSpeed(float speed) {
    // Cancels the board's stretch: at speed 2 the note is scaled to 0.5, and 0.5 * 2 = 1. The
    // speed must not be zero.
    object().set_local_scale({1, 1 / speed, 1});
}
