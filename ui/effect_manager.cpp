/*
 * Sends pooled objects along viewport paths. PlayEffect() starts a coroutine that waits out the
 * delay, takes an object, converts the path to world space, starts a tween and then waits for it
 * to end. Touches in the lobby take the same route from update(). The callback also runs when no
 * object could be obtained, so a caller counting landings still gets its call.
 */
#include "ui/effect_manager.h"

#include <memory>

#include "app/object_generator.h"
#include "app/scene_control_manager.h"
#include "platform/engine.h"
#include "platform/motion/tween.h"

void EffectManager::PlayEffect(platform::TemplateRef effectObject,
                               std::vector<platform::Vec3> effectPath, float duration, float delay,
                               platform::Ease easeType, std::function<void()> callback) {
    start_sequence(PlayEffectCoroutine(effectObject, std::move(effectPath), duration, delay,
                                       easeType, std::move(callback)));
}

// The parameters are taken by value because the coroutine outlives the call that started it;
// references could dangle after the first wait.
platform::Sequence EffectManager::PlayEffectCoroutine(platform::TemplateRef effectObject,
                                                      std::vector<platform::Vec3> effectPath,
                                                      float duration, float delay,
                                                      platform::Ease easeType,
                                                      std::function<void()> callback) {
    if (delay > 0) co_await platform::Seconds(delay);
    platform::Object* parent = effectParent.get();
    platform::Object* instance = ObjectGenerator::Instance().GenerateObject(effectObject, parent);
    if (instance) {
        const platform::Camera* camera = effectCamera.get();
        float depth = parent ? parent->position().z : 0;
        // Overwrites the coroutine's own copy of the path. The points take the parent's depth, or
        // 0 without a parent, and the z given by the caller is dropped.
        for (platform::Vec3& point : effectPath) {
            platform::Vec3 viewport{point.x, point.y, 0};
            platform::Vec3 world = camera ? camera->viewport_to_world(viewport) : viewport;
            point = {world.x, world.y, depth};
        }
        // Placed at the start right away, so a reused object does not show where its last flight
        // ended.
        if (!effectPath.empty()) instance->set_position(effectPath.front());
        // Landing happens in the frame the flight ends. A flight cut short (its object hidden
        // with the layer) has no completion call; the wait below lands it then, a frame later,
        // so a landing is never lost.
        auto landed = std::make_shared<bool>(false);
        // A handle rather than a pointer, since the object may be destroyed in flight; the
        // callback then still runs.
        platform::Handle<platform::Object> flying(instance);
        // The tween and this coroutine each hold a copy of this function. They share one flag
        // through the pointer, so whichever calls second does nothing.
        auto land = [landed, flying, callback] {
            if (*landed) return;
            *landed = true;
            if (platform::Object* o = flying.get()) ObjectGenerator::Instance().UnActiveObject(*o);
            if (callback) callback();
        };
        platform::TweenHandle flight = platform::Tweener::of(engine()).path(
            *instance, effectPath, {.duration = duration, .ease = easeType, .on_complete = land},
            {.resolution = kPathResolution});
        co_await platform::Until([flight] { return !flight.active(); });
        land();
        co_return;
    }
    if (callback) callback();
}

void EffectManager::update() {
    const platform::PointerState& pointer = engine().input().pointer();
    if (!pointer.pressed || !touchEffect) return;
    if (!SceneControlManager::HasInstance() ||
        SceneControlManager::Instance().currentSceneType != SceneType::Lobby)
        return;
    const platform::Camera* camera = effectCamera.get();
    if (!camera) return;
    platform::Vec3 at = camera->screen_to_viewport({pointer.position.x, pointer.position.y, 0});
    // Two equal points keep the effect still at the touched spot for one second.
    PlayEffect(touchEffect, {at, at}, 1.0f, 0, platform::Ease::OutCubic, nullptr);
}
