/*
 * Starts a timed sequence on each enable, which ends by handing the object to ObjectGenerator.
 */
#include "gameplay/screen/disappear_object.h"

#include "app/object_generator.h"

void DisappearObject::on_enable() {
    start_sequence(DisappearCoroutine());
}

platform::Sequence DisappearObject::DisappearCoroutine() {
    co_await platform::Seconds(disappearTime);
    ObjectGenerator::Instance().UnActiveObject(object());
}
