/*
 * Moves and ages the live particles on each animate step, then emits the ones that have come due
 * by game time. Bursts and steady emission both go through emit(); the cycle start, emitted count
 * and burst flag, reset together by begin_cycle(), tell advance() what is still owed. Stopping
 * only ends emission, so live particles run out their lifetime, while disabling removes them at
 * once.
 */
#include "particle_effect.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/motion/motion_module.h"

namespace platform {

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

Vec3 normalized(Vec3 v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? v * (1.0f / length) : Vec3{0, 1, 0};
}

} // namespace

ParticleEffect::ParticleEffect(ParticleSettings settings) : m_settings(settings) {
    m_particles.reserve(m_settings.max_particles);
}

// Lowering max_particles removes nothing; emit() just adds none until enough particles have died.
void ParticleEffect::set_settings(ParticleSettings settings) {
    m_settings = settings;
    if (m_particles.capacity() < m_settings.max_particles)
        m_particles.reserve(m_settings.max_particles);
}

void ParticleEffect::play() {
    m_emitting = true;
    begin_cycle(engine().time().time());
}

void ParticleEffect::begin_cycle(double now) {
    m_cycle_start = now;
    m_emitted = 0;
    m_burst_due = true;
}

void ParticleEffect::stop() {
    m_emitting = false;
}

void ParticleEffect::clear() {
    m_particles.clear();
}

void ParticleEffect::awake() {
    engine().module<MotionModule>().add(*this);
}

void ParticleEffect::on_enable() {
    m_clock = engine().time().time();
    if (m_settings.play_on_awake == PlayOnAwake::Yes) play();
}

void ParticleEffect::on_disable() {
    stop();
    clear();
}

// Particles over the limit are dropped for good, since advance() has already counted them as
// emitted. Headings lie in the XY plane: a spread of 90 gives up to 45 degrees either side of the
// direction.
void ParticleEffect::emit(std::size_t count) {
    const Vec3 origin = object().position();
    const Vec3 direction = normalized(m_settings.direction);
    const float base = std::atan2(direction.y, direction.x);
    const float half_spread =
        std::clamp(m_settings.spread_degrees, 0.0f, 360.0f) * 0.5f * kDegreesToRadians;
    std::uniform_real_distribution<float> spread(-half_spread, half_spread);
    for (std::size_t i = 0; i < count && m_particles.size() < m_settings.max_particles; ++i) {
        float angle = base + spread(m_random);
        Vec3 heading{std::cos(angle), std::sin(angle), 0};
        m_particles.push_back({origin, heading * m_settings.start_speed, 0, m_settings.lifetime,
                               m_settings.start_size, m_settings.start_color});
    }
}

void ParticleEffect::advance(double now) {
    const double delta = std::max(0.0, now - m_clock);
    m_clock = now;
    const float dt = static_cast<float>(delta);

    // Move and age what is alive; the dead leave by swapping with the last one.
    for (std::size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.age += dt;
        if (p.age + kTimeTolerance >= p.lifetime) {
            // The index stays put, because this slot now holds a particle not yet moved this step.
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        p.velocity += m_settings.gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }

    if (!m_emitting) return;
    const double duration = std::max(0.0, static_cast<double>(m_settings.duration));
    // A looping effect may pass several cycle ends in one long frame; each brings its burst.
    for (int cycles = 0; cycles < 16; ++cycles) {
        if (m_burst_due) {
            m_burst_due = false;
            emit(static_cast<std::size_t>(std::max(0, m_settings.burst_count)));
        }
        const double cycle_time = now - m_cycle_start;
        // The total is recomputed from the cycle start, so fractions are not lost between frames:
        // at 10 per second, 0.25 s gives 2 and 0.3 s gives 3, emitting one more.
        const double emitting_for = std::min(cycle_time, duration);
        const double due =
            std::floor(std::max(0.0f, m_settings.emission_rate) * emitting_for + kTimeTolerance);
        if (due > static_cast<double>(m_emitted)) {
            std::size_t count = static_cast<std::size_t>(due) - m_emitted;
            m_emitted += count;
            emit(count);
        }
        if (cycle_time + kTimeTolerance < duration) return;
        // A zero duration ends after its burst even when looping, as the cycle start could never
        // catch up.
        if (m_settings.looping == Looping::No || duration <= 0) {
            m_emitting = false;
            return;
        }
        // Adding the duration keeps the remainder: a 1.2 s step over 0.5 s cycles ends 0.2 s into
        // the third.
        m_cycle_start += duration;
        m_emitted = 0;
        m_burst_due = true;
    }
}

} // namespace platform
