/*
 * Checks on which frame an animator changes state, fires events and writes its tracks. Each test
 * builds a small graph of states and transitions on one object, then moves it with play, triggers
 * or floats and steps the engine in frames of 0.02 s. Events append "name@frame" to a shared log,
 * so one comparison covers both their order and their timing. The fixture has already run frame 0
 * when a test body starts, so the first step there is frame 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/motion/animator.h"
#include "tests/support/test_engine.h"

using namespace platform;
using tapline::testing::TestEngine;

namespace {

// Members are initialised in declaration order, and each of the first three needs the one before
// it: engine, object, animator. Keep that order.
struct AnimatorTest : ::testing::Test {
    TestEngine t;
    Object& object = t.engine().create_object("Note");
    Animator& anim = object.add_component<Animator>();
    std::vector<std::string> log;
    AnimatorTest() { t.step(); }

    // The frame number is read when the event fires, not when the callback is made.
    std::function<void()> note(std::string what) {
        return [this, what] { log.push_back(what + "@" + std::to_string(frame())); };
    }
    std::uint64_t frame() { return t.engine().time().frame_count(); }
    // The first state added becomes the default, so the order of calls matters. A failed ASSERT
    // leaves only this helper, and the calling test carries on.
    void add(AnimationState state, int layer = 0) {
        Status added = anim.add_state(std::move(state), layer);
        ASSERT_TRUE(added.ok()) << added.error().message;
    }
    void transition(Transition tr) {
        Status added = anim.add_transition(std::move(tr));
        ASSERT_TRUE(added.ok()) << added.error().message;
    }
};

} // namespace

TEST_F(AnimatorTest, PlayTakesEffectAtOnceAndChainsToTheNextStateOnTheExactFrame) {
    add({.name = "Idle", .length = 1, .loop = Looping::Yes});
    add({.name = "Cover",
         .length = 0.3f,
         .next_state = "Hold",
         .events = {{0.0f, note("cover start")}, {0.3f, note("cover end")}}});
    add({.name = "Hold", .length = 0.5f, .events = {{0.0f, note("hold start")}}});
    EXPECT_EQ(anim.current_state_name(), "Idle") << "the first state is the default";

    ASSERT_TRUE(anim.play("Cover").ok());
    EXPECT_EQ(anim.current_state_name(), "Cover");
    EXPECT_FLOAT_EQ(anim.current_state_length(), 0.3f);
    const std::uint64_t played = frame();
    // 0.3 s is 15 frames. Play switches the state at once, but its event at time 0 waits for the
    // next frame. An event placed exactly at the end still fires, ahead of the next state's start
    // event in the same frame.
    t.step(15);
    EXPECT_EQ(anim.current_state_name(), "Hold");
    EXPECT_EQ(log, (std::vector<std::string>{"cover start@" + std::to_string(played + 1),
                                             "cover end@" + std::to_string(played + 15),
                                             "hold start@" + std::to_string(played + 15)}));
    // Hold lasts 0.5 s, or 25 frames, so after 24 it is still playing and the next one ends it.
    t.step(24);
    EXPECT_TRUE(anim.is_playing());
    t.step();
    EXPECT_FALSE(anim.is_playing()) << "holds its last pose with nowhere to go";
    EXPECT_EQ(anim.current_state_name(), "Hold");
    EXPECT_FLOAT_EQ(anim.normalized_time(), 1.0f);
}

TEST_F(AnimatorTest, UnknownNamesAreErrorsThatSayWhere) {
    add({.name = "Idle", .length = 1});
    Status played = anim.play("Clear");
    ASSERT_FALSE(played.ok());
    // The message must name both the state asked for and the object that holds the animator.
    EXPECT_NE(played.error().message.find("\"Clear\""), std::string::npos);
    EXPECT_NE(played.error().message.find("\"Note\""), std::string::npos);
    EXPECT_FALSE(anim.play("Idle", 3).ok());
    // Both ends of a transition must exist when it is added, so add the states first.
    EXPECT_FALSE(
        anim.add_transition(
                {.from = "Idle", .to = "Missing", .conditions = {Condition::trigger("Go")}})
            .ok());
    EXPECT_FALSE(anim.add_state({.name = "Idle", .length = 1}).ok()) << "duplicate";
    // An event at 2 s can never be reached in a state 1 s long, so the state is refused.
    EXPECT_FALSE(anim.add_state({.name = "Late", .length = 1, .events = {{2.0f, [] {}}}}).ok());
    // A next state, unlike a transition target, is not checked on adding, which lets a state name
    // one that is added later, as Cover does with Hold. The gap shows up in play and validate
    // instead.
    add({.name = "Dangling", .length = 1, .next_state = "Nowhere"});
    EXPECT_FALSE(anim.play("Dangling").ok());
    EXPECT_FALSE(anim.validate().ok());
    EXPECT_EQ(anim.current_state_name(), "Idle") << "a failed play changes nothing";
}

TEST_F(AnimatorTest, TriggerTransitionIsTakenInTheAnimateStepAndConsumesTheTrigger) {
    add({.name = "Idle", .length = 1, .loop = Looping::Yes});
    add({.name = "Clear", .length = 0.4f});
    transition({.from = "Idle", .to = "Clear", .conditions = {Condition::trigger("Clear")}});
    anim.set_trigger("Clear");
    EXPECT_EQ(anim.current_state_name(), "Idle") << "transitions wait for the animate step";
    t.step();
    EXPECT_EQ(anim.current_state_name(), "Clear");
    EXPECT_FLOAT_EQ(anim.current_state_length(), 0.4f);
    EXPECT_FALSE(anim.is_trigger_set("Clear"));

    // A trigger no transition can take stays set until reset.
    anim.set_trigger("Clear");
    // The only transition starts from Idle and the animator is now in Clear, so nothing consumes
    // the trigger.
    t.step(3);
    EXPECT_TRUE(anim.is_trigger_set("Clear"));
    anim.reset_trigger("Clear");
    EXPECT_FALSE(anim.is_trigger_set("Clear"));
}

TEST_F(AnimatorTest, AnyStateTriggerRestartsTheCurrentState) {
    add({.name = "Idle", .length = 1, .loop = Looping::Yes});
    add({.name = "Pulse", .length = 0.5f, .next_state = "Idle", .events = {{0, note("pulse")}}});
    // Without a from state the transition applies in any state, its own target included.
    transition({.to = "Pulse", .conditions = {Condition::trigger("Sync")}});
    anim.set_trigger("Sync");
    t.step(5);
    anim.set_trigger("Sync");
    // Pulse is well short of its 0.5 s end, so a time of zero can only come from a restart. The
    // frame that takes a transition enters the state at time 0 and fires its event there, which
    // gives the second log entry.
    t.step();
    EXPECT_EQ(anim.current_state_name(), "Pulse");
    EXPECT_NEAR(anim.normalized_time(), 0.0f, 1e-6f);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(AnimatorTest, FloatConditionsSelectStatesWithoutRestartingThem) {
    for (const char* name : {"NoFile", "Ready", "Playing"})
        add({.name = name, .length = 1, .loop = Looping::Yes, .events = {{0, note(name)}}});
    // The three ranges split at 0.5 and 1.5, and the values used sit clear of those limits. Such a
    // condition stays true frame after frame, so it must not re-enter the state already playing,
    // as a trigger would.
    transition({.to = "NoFile", .conditions = {Condition::less("SongState", 0.5f)}});
    transition({.to = "Ready",
                .conditions = {Condition::greater("SongState", 0.5f),
                               Condition::less("SongState", 1.5f)}});
    transition({.to = "Playing", .conditions = {Condition::greater("SongState", 1.5f)}});
    // Set before the first step, because an unset float reads as 0 and would select NoFile.
    anim.set_float("SongState", 2);
    t.step();
    EXPECT_EQ(anim.current_state_name(), "Playing");
    EXPECT_FLOAT_EQ(anim.get_float("SongState"), 2);
    anim.set_float("SongState", 1);
    // Ten frames are 0.2 s of a 1 s loop, so a second "Ready" in the log could only mean a
    // restart, not a new pass.
    t.step(10);
    EXPECT_EQ(anim.current_state_name(), "Ready");
    EXPECT_EQ(log, (std::vector<std::string>{"Playing@1", "Ready@2"}))
        << "each entered once; the default was left before it ever advanced";
    EXPECT_FLOAT_EQ(anim.get_float("Unknown"), 0);
}

TEST_F(AnimatorTest, LoopingStateFiresItsEventsOnEveryPass) {
    add({.name = "Blink",
         .length = 0.1f,
         .loop = Looping::Yes,
         .events = {{0.0f, note("on")}, {0.06f, note("off")}}});
    const std::uint64_t base = frame();
    auto at = [&](const char* what, int frames) {
        return std::string(what) + "@" + std::to_string(base + frames);
    };
    t.step(10); // 0.2 s of the state: two passes and the start of a third
    // A pass is 5 frames. "on" first fires in frame 1, then at each wrap, in frames 5 and 10;
    // "off" at 0.06 s is the third frame of a pass, so 3 and 8.
    EXPECT_EQ(log, (std::vector<std::string>{at("on", 1), at("off", 3), at("on", 5), at("off", 8),
                                             at("on", 10)}));
    // Normalized time keeps counting whole passes in a loop and does not wrap back to 0.
    EXPECT_NEAR(anim.normalized_time(), 2.0f, 1e-4f);
}

TEST_F(AnimatorTest, TracksDriveTheirSettersLinearly) {
    // Starts outside the track's range, so reading 0 after one frame proves that the setter was
    // called.
    float alpha = -1;
    add({.name = "Fade",
         .length = 0.5f,
         .tracks = {{[&](float a) { alpha = a; }, {{0.1f, 0}, {0.3f, 1}}}}});
    t.step();
    EXPECT_FLOAT_EQ(alpha, 0) << "flat before the first key";
    t.step(9); // 0.2 s
    // Halfway between the keys: (0.2 - 0.1) / (0.3 - 0.1) = 0.5.
    EXPECT_NEAR(alpha, 0.5f, 1e-4f);
    t.step(15);
    EXPECT_FLOAT_EQ(alpha, 1) << "flat after the last key";
}

TEST_F(AnimatorTest, StopHaltsWhereItIsAndRewindStartsAgain) {
    add({.name = "Pulse", .length = 0.2f, .events = {{0, note("start")}}});
    t.step(5);
    anim.stop();
    EXPECT_FALSE(anim.is_playing());
    // 5 frames took the state to 0.1 s of 0.2 s; these 20 would have carried it past its end if
    // stop had not held it.
    t.step(20);
    EXPECT_NEAR(anim.normalized_time(), 0.5f, 1e-4f);
    // Rewind also resumes playing, and the event at time 0 fires again on the next frame.
    anim.rewind();
    EXPECT_TRUE(anim.is_playing());
    EXPECT_FLOAT_EQ(anim.normalized_time(), 0);
    t.step();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(AnimatorTest, DeactivationReturnsToTheDefaultStateAndClearsTriggers) {
    add({.name = "Idle", .length = 1, .loop = Looping::Yes});
    add({.name = "Clear", .length = 0.4f});
    transition({.from = "Idle", .to = "Clear", .conditions = {Condition::trigger("Clear")}});
    anim.set_trigger("Clear");
    t.step();
    anim.set_trigger("Clear");
    // Takes effect inside the call: the state and the trigger are checked before another frame
    // runs.
    object.set_active(false);
    EXPECT_EQ(anim.current_state_name(), "Idle");
    EXPECT_FALSE(anim.is_trigger_set("Clear"));
    t.step(10);
    object.set_active(true);
    // 25 frames are 0.5 s of a 1 s state. Had the 10 inactive frames counted, this would read 0.7.
    t.step(25);
    EXPECT_NEAR(anim.normalized_time(), 0.5f, 1e-4f) << "no time passed while inactive";

    // In this mode the played state survives being switched off and on, instead of falling back to
    // Idle.
    anim.set_disable_mode(DisableMode::Keep);
    ASSERT_TRUE(anim.play("Clear").ok());
    object.set_active(false);
    object.set_active(true);
    EXPECT_EQ(anim.current_state_name(), "Clear");
}

TEST_F(AnimatorTest, StateLengthReadAtTheEndOfTheFrameMatchesItsEnd) {
    // How a transition is awaited: play, wait for the end of the frame, then wait the length.
    struct Transitioner : Component {
        // Must be set before the first step after the component is added, since the sequence begun
        // in start uses it.
        Animator* animator = nullptr;
        std::uint64_t resumed = 0;
        void start() override { (void)start_sequence(cover()); }
        Sequence cover() {
            (void)animator->play("LoadingStart");
            co_await EndOfFrame();
            co_await Seconds(animator->current_state_length());
            resumed = engine().time().frame_count();
        }
    };
    std::uint64_t covered = 0;
    add({.name = "Idle", .length = 1});
    add({.name = "LoadingStart",
         .length = 0.5f,
         .events = {{0.5f, [&] { covered = t.engine().time().frame_count(); }}}});
    auto& runner = object.add_component<Transitioner>();
    runner.animator = &anim;
    // The state needs 25 frames, so 30 leave room for both the event and the resumed sequence.
    t.step(30);
    // Without this check, an event that never fired and a sequence that never resumed would both
    // be 0 and compare equal.
    EXPECT_NE(covered, 0u);
    EXPECT_EQ(runner.resumed, covered);
}
