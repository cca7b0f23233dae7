#pragma once
// The engine module that moves things in the animate step of the frame (step 6): animation
// players first, then tweens (so a tween has the last word over a property both touch), then
// particle effects (which emit from where their object ended up). All of it runs on game time.
//
// Animators and particle effects register themselves when they wake; the module holds them
// weakly and forgets the destroyed ones.

#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/handle.h"
#include "platform/motion/tween.h"

namespace platform {

// Lengths, durations and event times are floats and the clock runs in doubles (0.3f is a hair
// above 0.3): ends are compared with a tolerance far below one frame, so that a 0.3 s state
// ends on the 15th frame at 50 per second.
inline constexpr double kTimeTolerance = 1e-5;

class Animator;
class ParticleEffect;

class MotionModule final : public EngineModule {
public:
    explicit MotionModule(Engine& engine);

    static MotionModule& of(Engine& engine) { return engine.module<MotionModule>(); }

    Tweener& tweener() { return m_tweener; }
    void add(Animator& animator);
    void add(ParticleEffect& effect);
    std::uint32_t next_particle_seed() { return ++m_particle_seeds; }

    void animate(float dt) override;

private:
    Engine& m_engine;
    Tweener m_tweener;
    std::vector<Handle<Animator>> m_animators;
    std::vector<Handle<ParticleEffect>> m_effects;
    std::uint32_t m_particle_seeds = 0;
};

} // namespace platform
