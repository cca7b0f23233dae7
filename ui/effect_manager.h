#pragma once
// Runs effect objects along paths given in viewport coordinates (the flying jewels), and shows
// a small effect wherever the player touches the lobby.

#include <functional>
#include <vector>

#include "app/mono_singleton.h"
#include "platform/camera.h"
#include "platform/math.h"
#include "platform/motion/ease.h"
#include "platform/scene.h"
#include "platform/sequence.h"

class EffectManager : public MonoSingleton<EffectManager> {
public:
    static constexpr int kPathResolution = 10;

    platform::TemplateRef touchEffect = nullptr;
    platform::Handle<platform::Object> effectParent;
    platform::Handle<platform::Camera> effectCamera;

    // Takes an instance of `effectObject` after `delay` seconds, moves it along `effectPath`
    // (viewport coordinates; x and y are used) as a Catmull-Rom curve in `duration` seconds,
    // puts it back in the pool and then calls `callback`.
    void PlayEffect(platform::TemplateRef effectObject, std::vector<platform::Vec3> effectPath,
                    float duration, float delay, platform::Ease easeType,
                    std::function<void()> callback);

protected:
    void update() override;

private:
    platform::Sequence PlayEffectCoroutine(platform::TemplateRef effectObject,
                                           std::vector<platform::Vec3> effectPath, float duration,
                                           float delay, platform::Ease easeType,
                                           std::function<void()> callback);
};
