/*
 * Runs particle effects on an object of a test engine and compares the number of living particles
 * with what the settings give after a known count of frames. The numbers rest on a frame of 0.02
 * s, so five steps are 0.1 s. play() and stop() switch the emission, while births, movement and
 * deaths come with the steps that follow. The fixture gives each test its own engine and object.
 */
#include <gtest/gtest.h>

#include "platform/motion/particle_effect.h"
#include "tests/support/test_engine.h"

using namespace platform;
using tapline::testing::TestEngine;

namespace {

// Leaves the emission rate at its default and does not play by itself, so a test decides when the
// burst comes and can count it alone.
ParticleSettings burst(int count, float lifetime) {
    return {.duration = 0.5f,
            .burst_count = count,
            .lifetime = lifetime,
            .play_on_awake = PlayOnAwake::No};
}

struct ParticleTest : ::testing::Test {
    // Must stand before object, whose initializer already asks this engine to create it.
    TestEngine t;
    Object& object = t.engine().create_object("Effect");
    ParticleTest() { t.step(); }
};

} // namespace

TEST_F(ParticleTest, StopEndsEmissionAndLetsParticlesFinish) {
    auto& effect =
        object.add_component<ParticleEffect>(ParticleSettings{.duration = 1,
                                                              .looping = Looping::Yes,
                                                              .emission_rate = 50,
                                                              .burst_count = 0,
                                                              .lifetime = 0.2f,
                                                              .play_on_awake = PlayOnAwake::No});
    effect.play();
    // One particle is born in each of these five frames, the last at 0.1 s.
    t.step(5); // 0.1 s at 50 per second
    EXPECT_EQ(effect.particle_count(), 5u);
    effect.stop();
    EXPECT_FALSE(effect.is_emitting());
    EXPECT_TRUE(effect.is_playing()) << "particles are still alive";
    // The particle of frame 5 lives ten frames and dies in frame 15. After these nine steps frame
    // 14 is done, which took the particle of frame 4, so one is left.
    t.step(9);
    EXPECT_EQ(effect.particle_count(), 1u) << "the last one lives 0.2 s from its birth";
    t.step();
    EXPECT_EQ(effect.particle_count(), 0u);
    EXPECT_FALSE(effect.is_playing());
}

TEST_F(ParticleTest, BurstAndRateFollowTheCycle) {
    auto& effect =
        object.add_component<ParticleEffect>(ParticleSettings{.duration = 0.5f,
                                                              .looping = Looping::No,
                                                              .emission_rate = 10,
                                                              .burst_count = 3,
                                                              .lifetime = 5,
                                                              .play_on_awake = PlayOnAwake::No});
    effect.play();
    EXPECT_EQ(effect.particle_count(), 0u) << "the burst comes in the animate step";
    t.step();
    EXPECT_EQ(effect.particle_count(), 3u);
    t.step(24); // 0.5 s: the cycle is over
    // The burst of 3 plus 0.5 s at 10 per second makes 8. With a lifetime of 5 s none has died
    // yet.
    EXPECT_EQ(effect.particle_count(), 8u);
    EXPECT_FALSE(effect.is_emitting());
    t.step(10);
    EXPECT_EQ(effect.particle_count(), 8u);

    // Without this the 8 old particles, which still have seconds to live, would be counted with
    // the new bursts.
    effect.clear();
    effect.set_settings({.duration = 0.2f,
                         .looping = Looping::Yes,
                         .burst_count = 2,
                         .lifetime = 5,
                         .play_on_awake = PlayOnAwake::No});
    effect.play();
    t.step(21); // cycles begin at 0, 0.2, 0.4 s
    // Three cycles have begun within 0.42 s, each with a burst of 2.
    EXPECT_EQ(effect.particle_count(), 6u);
    EXPECT_TRUE(effect.is_emitting());
}

TEST_F(ParticleTest, ParticlesMoveFromTheObjectAndAge) {
    object.set_position({1, 2, 0});
    auto& effect =
        object.add_component<ParticleEffect>(ParticleSettings{.burst_count = 4,
                                                              .lifetime = 1,
                                                              .start_speed = 2,
                                                              .start_size = 0.5f,
                                                              .start_color = {1, 0, 0, 1},
                                                              .direction = {1, 0, 0},
                                                              .spread_degrees = 0,
                                                              .play_on_awake = PlayOnAwake::No});
    effect.play();
    // The particles are born in this step at age 0, so it is kept apart from the 25 steps that
    // move them.
    t.step();
    t.step(25);
    ASSERT_EQ(effect.particle_count(), 4u);
    for (const Particle& p : effect.particles()) {
        // From x = 1 at speed 2 for 0.5 s gives 2. With no spread all four keep the same line, and
        // y stays at the object's 2.
        EXPECT_NEAR(p.position.x, 2, 1e-4f);
        EXPECT_NEAR(p.position.y, 2, 1e-4f);
        EXPECT_NEAR(p.age, 0.5f, 1e-5f);
        EXPECT_FLOAT_EQ(p.size, 0.5f);
        EXPECT_EQ(p.color, (Color{1, 0, 0, 1}));
    }
}

TEST_F(ParticleTest, PlayOnAwakePlaysOnEveryActivationAndDeactivationClears) {
    ParticleSettings settings = burst(5, 2);
    settings.play_on_awake = PlayOnAwake::Yes;
    auto& effect = object.add_component<ParticleEffect>(settings);
    EXPECT_TRUE(effect.is_emitting());
    t.step();
    EXPECT_EQ(effect.particle_count(), 5u);
    object.set_active(false);
    EXPECT_FALSE(effect.is_playing());
    object.set_active(true);
    t.step();
    // The first five would live 2 s, so a count of 10 here would mean that deactivation had kept
    // them.
    EXPECT_EQ(effect.particle_count(), 5u) << "a pooled effect plays afresh";
}

TEST_F(ParticleTest, NeverExceedsItsCapacity) {
    ParticleSettings settings = burst(500, 2);
    settings.max_particles = 40;
    auto& effect = object.add_component<ParticleEffect>(settings);
    effect.play();
    t.step();
    // The burst of 500 is cut to the 40 that fit.
    EXPECT_EQ(effect.particle_count(), 40u);
}
