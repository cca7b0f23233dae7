#pragma once
// The burst of flying jewels: up to 30 jewels fly from where they were won to the counter on
// bent paths, and each landing closes an equal share of the gap between the counter and the
// balance, so the last one to land leaves the counter on the real total. The state is shared
// by every burst of a run (one per engine).

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"

class JewelEffect : public platform::EngineModule {
public:
    static constexpr const char* kJewelPrefabPath = "Prefab/JewelEffect";
    static constexpr int kMaxJewels = 30;
    static constexpr float kFlightTime = 0.6f;
    static constexpr float kLaunchInterval = 0.06f;

    explicit JewelEffect(platform::Engine& engine) : m_engine(engine) {}

    float curveMaxStrength = 0.15f;              // widest sideways bend, in viewport units
    platform::TemplateRef jewelPrefab = nullptr; // loaded on first use
    int remainJewelEffectCount = 0;              // launched and not yet landed, over all bursts

    // The state of the running engine.
    static JewelEffect& Instance();
    // `startPos` in viewport coordinates, `delay` in seconds.
    static void PlayJewelEffect(int jewelCount, platform::Vec2 startPos, float delay);

    void Play(int jewelCount, platform::Vec2 startPos, float delay);
    // One jewel has landed.
    void JewelAdd();

private:
    platform::Engine& m_engine;
};
