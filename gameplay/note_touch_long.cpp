#include "gameplay/note_touch_long.h"

#include <algorithm>

#include "app/object_generator.h"
#include "gameplay/game_board_manager.h"
#include "gameplay/game_manager.h"
#include "platform/engine.h"

using platform::Sequence;
using platform::Touch;
using platform::TouchPhase;

float Note_TouchLong::BodyHeight() const {
    BoardSprite* body = imageTouchLongLength.get();
    return body ? body->size.y : 0.0f;
}

float Note_TouchLong::HeldHeight() const {
    BoardSprite* held = imageTouching.get();
    return held ? held->size.y : 0.0f;
}

void Note_TouchLong::OnNoteCreate() {
    Note::OnNoteCreate();
    isTouching = false;
    isClear = false;
    touchID = -1;
    float headHeight = imageNote ? imageNote->size.y : 0.0f;
    BoardSprite* body = imageTouchLongLength.get();
    if (body)
        body->size = {body->size.x,
                      noteData.duration * GameBoardManager::Instance().boardSpeed - headHeight};
    if (BoardSprite* held = imageTouching.get())
        held->size = {body ? body->size.x : held->size.x, 0};
    ShowConsumed(0, 0);
}

void Note_TouchLong::FitScrollSpeed(float speed) {
    scrollSpeed = speed;
    if (BoardSprite* head = imageNote.get()) {
        platform::Vec3 scale = head->object().local_scale();
        head->object().set_local_scale({scale.x, 1 / speed, scale.z});
    }
}

// A held note stays controllable even when the board would no longer judge it.
bool Note_TouchLong::CanControl() const {
    return GameBoardManager::Instance().CanJudgementNote(*this) || isTouching;
}

platform::Vec3 Note_TouchLong::GetClearEffectPosition() const {
    return GameBoardManager::Instance().GetBoardPos();
}

void Note_TouchLong::NoteUpdate() {
    GameBoardManager& board = GameBoardManager::Instance();
    for (const Touch& touch : engine().input().touches()) {
        if (isTouching) {
            if (touch.finger_id == touchID && touch.phase == TouchPhase::Ended) {
                isClear = true;
                isTouching = false;
                DestoryEffect();
            }
        }
        if (!isTouching && touch.phase == TouchPhase::Began) {
            GameManager::Instance().ApplyJugment(board.GetJudgementType(*this), PressOffset());
            clearEffect = PlayClearEffect();
            touchID = touch.finger_id;
            isTouching = true;
        }
    }
    BoardSprite* body = imageTouchLongLength.get();
    BoardSprite* held = imageTouching.get();
    if (!body || !held) return;
    // The held part grows from the head as the head passes the line.
    if (isTouching)
        held->size = {body->size.x,
                      std::min(std::max(0.0f, -board.GetNotePos(*this)), body->size.y)};
    if (held->size.y >= body->size.y) {
        isTouching = false;
        isClear = true;
        DestoryEffect();
    }
    // Held, the head waits on the line as the note's moment passes it.
    ShowConsumed(held->size.y, held->size.y);
}

// The rule measures the held part from the head; on the board the hold is used up at the line
// instead: the body shrinks into the head. Only the pictures move.
void Note_TouchLong::ShowConsumed(float used, float headAt) {
    BoardSprite* head = imageNote.get();
    BoardSprite* body = imageTouchLongLength.get();
    float headHeight = head ? head->size.y : 0.0f;
    if (head) head->object().set_local_position({0, headAt, 0});
    if (!body) return;
    platform::Object& bodyObject = body->object();
    // The head keeps its height on a stretched board; the body starts where it is drawn to end.
    bodyObject.set_local_position({0, headAt + headHeight / scrollSpeed, 0});
    float left = body->size.y > 0 ? std::max(0.0f, 1 - used / body->size.y) : 1.0f;
    bodyObject.set_local_scale({1, left, 1});
}

Sequence Note_TouchLong::ClearCoroutine() {
    DetachFromBoard();
    // The clear animation scales the note about its own point: put that where the head
    // waits, so that what is left of the hold swells on the line instead of flying up.
    float used = HeldHeight();
    object().set_position(object().position() + platform::Vec3{0, used * scrollSpeed, 0});
    // The swell scales the note evenly from 1: the head no longer needs its own height kept.
    FitScrollSpeed(1);
    ShowConsumed(used, 0);
    if (platform::Animator* animator = anim.get()) animator->set_trigger("Clear");
    // The release is judged by the unheld rest of the body: none left is Perfect.
    GameManager::Instance().ApplyJugment(
        GameBoardManager::Instance().GetJudgementType(HeldHeight() - BodyHeight()));
    DestoryEffect();
    co_await platform::EndOfFrame();
    co_await platform::Seconds(ClearAnimationLength());
    ObjectGenerator::Instance().UnActiveObject(object());
}

void Note_TouchLong::DestoryEffect() {
    // The handle is emptied before the object is returned, so one effect cannot enter the pool
    // twice.
    platform::Object* effect = clearEffect.get();
    clearEffect.reset();
    if (effect && ObjectGenerator::HasInstance())
        ObjectGenerator::Instance().UnActiveObject(*effect);
}

// Going back to the pool returns the effect too. When the scene is torn down instead (the
// object is still active), an effect in that scene goes with it and must not be moved
// mid-teardown; one the pool handed out lives in the pool's own scene and would stay lit.
void Note_TouchLong::on_disable() {
    if (object().active_in_hierarchy())
        LetGoOfEffect();
    else
        DestoryEffect();
}

void Note_TouchLong::on_destroy() {
    LetGoOfEffect();
}

void Note_TouchLong::LetGoOfEffect() {
    const platform::Object* effect = clearEffect.get();
    if (effect && effect->scene() != object().scene())
        DestoryEffect();
    else
        clearEffect.reset();
}
