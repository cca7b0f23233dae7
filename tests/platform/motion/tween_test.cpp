/*
 * Steps a test engine through tweens of scale, position, free values and curves, and checks the
 * value, the handle and the completion callback on exact frames. A frame is 0.02 s, so a tween of
 * 0.1 s ends in its fifth step. A tween with a given start value writes it when it is created;
 * later values are written by the steps. The fixture holds the engine, one target object and a
 * completion counter, and the handles tell whether a tween still runs or end it early.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/motion/tween.h"
#include "tests/support/test_engine.h"

using namespace platform;
using tapline::testing::TestEngine;

namespace {

float distance(Vec3 a, Vec3 b) {
    Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// One frame has run, so the clock stands at a frame's time when a test starts its tweens.
struct TweenTest : ::testing::Test {
    // Comes first because object and tweens are both taken from this engine while the fixture is
    // being built.
    TestEngine t;
    Object& object = t.engine().create_object("Target");
    Tweener& tweens = Tweener::of(t.engine());
    int completions = 0;
    TweenTest() { t.step(); }
    // The callback keeps a pointer to the fixture, so all tweens of a test that are given it raise
    // the same counter.
    std::function<void()> count_completion() {
        return [this] { ++completions; };
    }
};

} // namespace

TEST(Ease, PennerFormsAtStartMiddleAndEnd) {
    struct Case {
        Ease ease;
        float at_half;
    };
    // Half-way values by hand: 0.5 cubed is 0.125, the out form mirrors it to 1 - 0.125 = 0.875,
    // and OutBack gives 1 - 2.70158 * 0.125 + 1.70158 * 0.25 = 1.0876975.
    const Case cases[] = {
        {Ease::Linear, 0.5f},
        {Ease::InCubic, 0.125f},
        {Ease::OutCubic, 0.875f},
        {Ease::OutBack, 1.0876975f}, // overshoots past the end value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        // Start and end are compared exactly, not nearly, because a finished tween has to leave
        // precisely its end value behind.
        EXPECT_EQ(ease(c.ease, 0.0f), 0.0f);
        EXPECT_NEAR(ease(c.ease, 0.5f), c.at_half, 1e-6f);
        EXPECT_EQ(ease(c.ease, 1.0f), 1.0f);
    }
}

TEST_F(TweenTest, DelayedScaleTweenHoldsItsStartAndEndsOnTheExactFrame) {
    // Differs from both ends of the tween, so the jump to 0 below can only come from the tween's
    // start value.
    object.set_local_scale({2, 2, 2});
    TweenHandle handle = tweens.local_scale(object, Vec3{0, 0, 0}, Vec3::one(),
                                            {.duration = 0.2f,
                                             .delay = 0.1f,
                                             .ease = Ease::OutBack,
                                             .on_complete = count_completion()});
    EXPECT_EQ(object.local_scale(), (Vec3{0, 0, 0})) << "a start value is applied at once";
    t.step(5); // 0.1 s: the delay is just over
    EXPECT_EQ(object.local_scale(), (Vec3{0, 0, 0}));
    t.step(9); // 0.28 s: past the end value on the overshoot
    // 0.18 s of the 0.2 s have run, which is a progress of 0.9. OutBack gives about 1.014 there.
    EXPECT_GT(object.local_scale().x, 1.0f);
    EXPECT_TRUE(handle.active());
    t.step(); // 0.3 s = delay + duration
    EXPECT_EQ(object.local_scale(), Vec3::one());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(handle.active());
    // Further frames show that the callback is not called again for a finished tween.
    t.step(3);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, TweenWithoutStartValueStartsWhereThePropertyIsWhenTheDelayEnds) {
    object.set_local_position({0, 0, 0});
    (void)tweens.local_position(object, Vec3{10, 0, 0}, {.duration = 0.1f, .delay = 0.1f});
    t.step(2);
    object.set_local_position({5, 0, 0}); // moved by someone else during the delay
    t.step(3);                            // the delay ends: start value taken here
    // In this frame the progress is 0, so the tween writes back the 5 it has just read.
    EXPECT_FLOAT_EQ(object.local_position().x, 5);
    t.step(3); // 0.06 s of 0.1 s
    // 5 + (10 - 5) * 0.6 = 8. Had the start been read at creation, when x was 0, this would be 6.
    EXPECT_NEAR(object.local_position().x, 8, 1e-4f);
    t.step(2);
    EXPECT_EQ(object.local_position(), (Vec3{10, 0, 0}));
}

TEST_F(TweenTest, ValueTweensDriveTheirSetters) {
    std::vector<float> alphas;
    Vec2 anchored;
    (void)tweens.value(object, 1.0f, 0.0f, [&](float a) { alphas.push_back(a); },
                       {.duration = 0.04f});
    (void)tweens.value(object, Vec2{0, 0}, Vec2{100, -50}, [&](Vec2 v) { anchored = v; },
                       {.duration = 0.04f, .ease = Ease::OutCubic});
    t.step(2);
    // Three values from two steps: the setter gets the start value on creation, then one value in
    // each frame.
    EXPECT_EQ(alphas, (std::vector<float>{1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(anchored, (Vec2{100, -50}));
}

// Adds the kind of curve as a parameter to the tween fixture, so that each TEST_P below runs once
// for every kind listed in the instantiation.
class PathTweenTest : public TweenTest, public ::testing::WithParamInterface<CatmullRom> {};

TEST_P(PathTweenTest, MovesThroughEveryPointFromFirstToLast) {
    // Symmetric, so the middle point lies at half the curve's length.
    const std::vector<Vec3> points{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    TweenHandle handle =
        tweens.path(object, points, {.duration = 1.0f, .on_complete = count_completion()},
                    {.kind = GetParam(), .resolution = 10});
    // As with other start values, the first point is applied on creation, before a frame has run.
    EXPECT_EQ(object.position(), points[0]);
    t.step(25);
    // 25 of 50 frames is half the time and so half the length. A small distance is allowed here,
    // while the last point below must be met exactly.
    EXPECT_LT(distance(object.position(), points[1]), 1e-3f);
    t.step(24);
    // 49 frames are 0.98 s, one frame short of the end.
    EXPECT_TRUE(handle.active());
    t.step();
    EXPECT_EQ(object.position(), points[2]);
    EXPECT_EQ(completions, 1);
}

TEST_P(PathTweenTest, UnevenCurvePassesThroughEachPoint) {
    // Short and long gaps alternate and z changes too, which is where the two kinds of curve
    // differ most from evenly spaced points.
    const std::vector<Vec3> points{{0, 0, 0}, {0.2f, 1, 0}, {3, 1.5f, 1}, {3.1f, 0, 1}, {5, 2, 0}};
    CatmullRomPath path(points, {.kind = GetParam()});
    for (const Vec3& point : points) {
        // Larger than any distance on this curve, so the first sample replaces it.
        float nearest = 1e9f;
        for (int i = 0; i <= 20000; ++i)
            nearest = std::min(nearest, distance(path.at_fraction(i / 20000.0f), point));
        // The straight lines between the points add up to about 8.5 units. Over 20000 samples that
        // is some 0.0004 units a sample on average, well below the 0.002 allowed.
        EXPECT_LT(nearest, 2e-3f) << point.x << "," << point.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PathTweenTest,
                         ::testing::Values(CatmullRom::Centripetal, CatmullRom::Uniform),
                         [](const auto& info) {
                             // GoogleTest builds the test names from these words, so they must
                             // differ from each other and hold only letters, digits and
                             // underscores.
                             return info.param == CatmullRom::Centripetal ? "Centripetal"
                                                                          : "Uniform";
                         });

TEST_F(TweenTest, PathOfOneRepeatedPointStaysInPlaceForItsDuration) {
    // The curve has no length, so progress cannot be found by dividing by it.
    const std::vector<Vec3> points{{3, 4, 0}, {3, 4, 0}};
    (void)tweens.path(object, points, {.duration = 0.1f, .on_complete = count_completion()});
    t.step(4);
    EXPECT_EQ(object.position(), (Vec3{3, 4, 0}));
    // Time still counts for a path that goes nowhere: 0.08 s of 0.1 s have run, and the fifth step
    // completes it.
    EXPECT_EQ(completions, 0);
    t.step();
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KillLeavesThePropertyOrCompletesIt) {
    Object& other = t.engine().create_object("Other");
    TweenHandle stay = tweens.local_position(object, Vec3{0, 0, 0}, Vec3{10, 0, 0},
                                             {.duration = 0.1f, .on_complete = count_completion()});
    TweenHandle complete =
        tweens.local_position(other, Vec3{0, 0, 0}, Vec3{10, 0, 0},
                              {.duration = 0.1f, .on_complete = count_completion()});
    t.step(2);
    stay.kill(Complete::No);
    EXPECT_FALSE(stay.active());
    // Two of five frames have run, so x stays at 10 * 0.4 = 4, where the kill found it.
    EXPECT_NEAR(object.local_position().x, 4, 1e-4f);
    EXPECT_EQ(completions, 0);

    complete.kill(Complete::Yes);
    EXPECT_EQ(other.local_position(), (Vec3{10, 0, 0}));
    EXPECT_EQ(completions, 1) << "the callback runs inside kill";
    // The tween has already ended, so a second kill must neither write nor call back again.
    complete.kill(Complete::Yes);
    // Longer than the 0.1 s both tweens had, so one that was still running would show in x or in
    // the counter.
    t.step(10);
    EXPECT_NEAR(object.local_position().x, 4, 1e-4f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweens.running_count(), 0u);
}

TEST_F(TweenTest, KillTweensOfEndsOnlyThatObjectsTweens) {
    Object& other = t.engine().create_object("Other");
    (void)tweens.local_scale(object, Vec3{2, 2, 2}, {.duration = 1});
    (void)tweens.local_position(object, Vec3{2, 2, 2}, {.duration = 1});
    TweenHandle kept = tweens.local_scale(other, Vec3{2, 2, 2}, {.duration = 1});
    // The return value is the number of tweens ended, here the scale and the position tween of
    // object.
    EXPECT_EQ(tweens.kill_tweens_of(object), 2u);
    EXPECT_TRUE(kept.active());
    EXPECT_EQ(tweens.running_count(), 1u);
}

TEST_F(TweenTest, DestroyedTargetEndsSilently) {
    int writes = 0;
    TweenHandle handle = tweens.value(object, 0.0f, 1.0f, [&](float) { ++writes; },
                                      {.duration = 0.5f, .on_complete = count_completion()});
    t.step(2);
    object.destroy();
    t.step(); // removed at the end of this frame
    // Taken after the frame of the removal, because the tween may still write while the object
    // exists.
    const int writes_before = writes;
    // 0.6 s, past the 0.5 s at which the tween would have completed.
    t.step(30);
    EXPECT_FALSE(handle.active());
    EXPECT_EQ(writes, writes_before) << "nothing is written once the object is gone";
    EXPECT_EQ(completions, 0);
    handle.kill(Complete::Yes); // harmless
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, InactiveTargetEndsAtItsEndValueWithoutCallback) {
    Object& parent = t.engine().create_object("Parent");
    Object& child = t.engine().create_object("Child", &parent);
    TweenHandle handle = tweens.local_scale(child, Vec3{0, 0, 0}, Vec3::one(),
                                            {.duration = 0.2f, .on_complete = count_completion()});
    t.step(3);
    // The child itself is not switched off. It becomes inactive through its parent, at 0.06 s of
    // 0.2 s.
    parent.set_active(false);
    t.step();
    EXPECT_FALSE(handle.active());
    EXPECT_EQ(child.local_scale(), Vec3::one()) << "a pooled object is not left half-way";
    EXPECT_EQ(completions, 0);
    parent.set_active(true);
    // Activating the parent again must not revive the tween, whose whole duration would fit in
    // these frames.
    t.step(20);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, CallbackMayKillOthersAndStartNewTweens) {
    Object& other = t.engine().create_object("Other");
    // Both handles are declared before the tweens because the callback below uses them by
    // reference. victim is filled in only after the first tween exists, which is early enough, as
    // the callback runs in a step.
    TweenHandle victim;
    TweenHandle follow_up;
    int victim_completions = 0;
    (void)tweens.local_scale(object, Vec3{2, 2, 2},
                             {.duration = 0.04f, .on_complete = [&] {
                                  // Ends another tween and starts a new one from inside the
                                  // tweener's own update, so its list of running tweens changes
                                  // while it is being worked through.
                                  victim.kill(Complete::No);
                                  follow_up = tweens.local_scale(
                                      object, Vec3{3, 3, 3},
                                      {.duration = 0.04f, .on_complete = count_completion()});
                              }});
    victim = tweens.local_scale(other, Vec3{5, 5, 5},
                                {.duration = 0.1f, .on_complete = [&] { ++victim_completions; }});
    t.step(2);
    EXPECT_EQ(object.local_scale(), (Vec3{2, 2, 2}));
    EXPECT_FALSE(victim.active());
    EXPECT_TRUE(follow_up.active()) << "counts from this frame, moves from the next";
    // The follow-up began in frame 2 and lasts two frames, so it ends in frame 4. Had it counted
    // from frame 3, it would still be on its way.
    t.step(2);
    EXPECT_EQ(object.local_scale(), (Vec3{3, 3, 3}));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(victim_completions, 0);
}

TEST_F(TweenTest, EndsInTheFrameOfASecondsWaitOfTheSameLength) {
    // Sleeps in a sequence and notes the number of the frame in which it was resumed.
    struct Waiter : Component {
        std::uint64_t resumed_frame = 0;
        Sequence wait(float seconds) {
            co_await Seconds(seconds);
            resumed_frame = engine().time().frame_count();
        }
    };
    auto& waiter = object.add_component<Waiter>();
    std::uint64_t completed_frame = 0;
    (void)waiter.start_sequence(waiter.wait(0.3f));
    (void)tweens.local_scale(object, Vec3{2, 2, 2},
                             {.duration = 0.2f, .delay = 0.1f, .on_complete = [&] {
                                  completed_frame = t.engine().time().frame_count();
                              }});
    t.step(20);
    // Both numbers start at 0. Without this check the comparison below would also hold if neither
    // the tween nor the wait had ended.
    EXPECT_NE(completed_frame, 0u);
    // A delay of 0.1 s plus 0.2 s and a single wait of 0.3 s must both come out at the fifteenth
    // frame, whatever rounding the sums bring.
    EXPECT_EQ(completed_frame, waiter.resumed_frame);
}
