#include "motion_module.h"

#include <algorithm>

#include "platform/motion/animator.h"
#include "platform/motion/particle_effect.h"

namespace platform {

namespace {

template <class T>
void forget_destroyed(std::vector<Handle<T>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](Handle<T> h) { return !h; }),
               list.end());
}

} // namespace

MotionModule::MotionModule(Engine& engine) : m_engine(engine), m_tweener(engine) {
    m_animators.reserve(64);
    m_effects.reserve(64);
}

void MotionModule::add(Animator& animator) {
    m_animators.emplace_back(animator);
}

void MotionModule::add(ParticleEffect& effect) {
    m_effects.emplace_back(effect);
}

void MotionModule::animate(float /*dt*/) {
    // The frame's game time, kept exactly by the engine; each player measures its own step
    // from it, so things started earlier in this frame do not move until the next one.
    const double now = m_engine.time().time();
    bool any_destroyed = false;
    // Indexes: an event or callback may wake new players during the pass.
    for (std::size_t i = 0; i < m_animators.size(); ++i) {
        Animator* animator = m_animators[i].get();
        if (!animator) {
            any_destroyed = true;
        } else if (animator->is_active_and_enabled()) {
            animator->advance(now);
        }
    }
    m_tweener.advance(now);
    for (std::size_t i = 0; i < m_effects.size(); ++i) {
        ParticleEffect* effect = m_effects[i].get();
        if (!effect) {
            any_destroyed = true;
        } else if (effect->is_active_and_enabled()) {
            effect->advance(now);
        }
    }
    if (any_destroyed) {
        forget_destroyed(m_animators);
        forget_destroyed(m_effects);
    }
}

} // namespace platform
