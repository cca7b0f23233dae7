#pragma once
// ParticleEffect: a simple emitter. Particles start at the object's world position, fly in a
// straight line (bent by gravity) and die at the end of their lifetime; a renderer draws the
// plain array `particles()` however it likes.
//
// A play emits `burst_count` particles at once and then `emission_rate` per second for
// `duration` seconds; a looping effect starts a new cycle (with its burst) every `duration`
// seconds until stopped. stop() ends the emission and lets the living particles finish;
// clear() removes them. Emission counts are computed from the time since the cycle began, so
// they do not drift with the frame rate. The array never grows past `max_particles` (further
// particles are not emitted), and its storage is made once, so emitting allocates nothing.
//
// Activation. With PlayOnAwake::Yes the effect plays each time its object becomes active (a
// pooled effect plays afresh on every reuse). Deactivation stops the emission and clears the
// particles. Time runs in the animate step (step 6) on game time; a play counts from the game
// time of its frame, and its burst appears in that frame's animate step. Directions are drawn
// from the effect's own generator, seeded in creation order: runs repeat exactly.

#include <cstddef>
#include <random>
#include <span>
#include <vector>

#include "platform/math.h"
#include "platform/motion/looping.h"
#include "platform/object.h"

namespace platform {

enum class PlayOnAwake { No, Yes };

struct ParticleSettings {
    float duration = 1; // seconds of emission per cycle
    Looping looping = Looping::No;
    float emission_rate = 0; // particles per second during a cycle
    int burst_count = 10;    // particles at the start of each cycle
    float lifetime = 1;      // seconds
    float start_speed = 1;   // world units per second
    float start_size = 1;
    Color start_color{};
    // Particles leave within `spread_degrees` around `direction` (360: every way in the plane).
    Vec3 direction{0, 1, 0};
    float spread_degrees = 360;
    Vec3 gravity{};
    std::size_t max_particles = 100;
    PlayOnAwake play_on_awake = PlayOnAwake::Yes;
};

struct Particle {
    Vec3 position{}; // world
    Vec3 velocity{}; // world units per second
    float age = 0;
    float lifetime = 1;
    float size = 1;
    Color color{};
};

class ParticleEffect : public Component {
public:
    explicit ParticleEffect(ParticleSettings settings = {});

    const ParticleSettings& settings() const { return m_settings; }
    // Takes effect from the next play (max_particles at once).
    void set_settings(ParticleSettings settings);

    // Starts a new cycle from the beginning, keeping particles already alive.
    void play();
    void stop();
    void clear();
    // Emitting, or particles still alive.
    bool is_playing() const { return m_emitting || !m_particles.empty(); }
    bool is_emitting() const { return m_emitting; }
    float duration() const { return m_settings.duration; }
    bool looping() const { return m_settings.looping == Looping::Yes; }

    std::span<const Particle> particles() const { return m_particles; }
    std::size_t particle_count() const { return m_particles.size(); }

    // The animate step; called by the motion module with the frame's game time.
    void advance(double now);

protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;

private:
    void emit(std::size_t count);
    void begin_cycle(double now);

    ParticleSettings m_settings;
    std::vector<Particle> m_particles;
    bool m_emitting = false;
    bool m_burst_due = false;
    double m_clock = 0;        // game time the particles last advanced to
    double m_cycle_start = 0;  // game time the current cycle began
    std::size_t m_emitted = 0; // particles of the rate emitted in this cycle
    // Its own generator, so effects do not shift the random numbers game code draws.
    std::minstd_rand m_random;
};

} // namespace platform
