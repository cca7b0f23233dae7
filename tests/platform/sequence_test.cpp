/*
 * Checks when sequences, coroutines run by a component, start, wait, resume and end. Runner notes
 * the points its sequences reach, mostly with the frame number, and the tests step the engine and
 * compare the log, so order and timing both count. The expected frames make one step 0.02 s: a
 * wait of one second begun in frame 1 ends in frame 51. Several tests also read the scheduler's
 * count of running sequences, to show that ended ones are gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_engine.h"

using namespace platform;
using tapline::testing::TestEngine;

namespace {

struct Runner : Component {
    std::vector<std::string> log;
    int resumed_after_stop = 0;

    std::uint64_t frame() { return engine().time().frame_count(); }
    void note(const std::string& what) { log.push_back(what + "@" + std::to_string(frame())); }

    Sequence Waits() {
        note("begin");
        co_await NextFrame();
        note("next");
        co_await EndOfFrame();
        note("eof");
        co_await Seconds(1.0f);
        note("1s");
        co_await Seconds(0.1f);
        note("0.1s");
    }
    Sequence Child() {
        note("child");
        co_await Seconds(0.2f);
        note("child-done");
    }
    Sequence Parent() {
        co_await Child();
        note("parent-after-child");
    }
    Sequence Forever() {
        while (true) {
            co_await NextFrame();
            ++resumed_after_stop;
        }
    }
    // The name is taken by value because the coroutine outlives the call: its frame keeps a copy,
    // where a reference would point to a temporary string that is already gone at the first
    // resume.
    Sequence Tick(std::string name) {
        while (true) {
            co_await NextFrame();
            log.push_back(name);
        }
    }
    Sequence Brief() { co_await NextFrame(); }
    // The body runs on after set_active returns, up to its next co_await, and is not resumed from
    // there. So "self" is logged and "never" is not.
    Sequence StopsItself() {
        note("self");
        object().set_active(false); // ends this very sequence
        co_await NextFrame();
        note("never");
    }
};

} // namespace

TEST(Sequences, WaitsResumeInTheirFramePhases) {
    TestEngine t;
    auto& r = t.engine().create_object("R").add_component<Runner>();
    t.step();
    r.start_sequence(r.Waits()); // started between frames, at frame 0
    t.step(60);
    // "begin@0" shows that start_sequence runs the body at once, up to its first wait. The 0.1 s
    // wait takes five frames, from 51 to 56.
    EXPECT_EQ(r.log, (std::vector<std::string>{"begin@0", "next@1", "eof@1", "1s@51", "0.1s@56"}));
}

TEST(Sequences, AwaitingASequenceWaitsForItsEnd) {
    TestEngine t;
    auto& r = t.engine().create_object("R").add_component<Runner>();
    r.start_sequence(r.Parent());
    t.step(12);
    // The parent goes on in the very frame its child ends: 0.2 s from frame 0 is frame 10 for
    // both.
    EXPECT_EQ(r.log,
              (std::vector<std::string>{"child@0", "child-done@10", "parent-after-child@10"}));
}

TEST(Sequences, DeactivationEndsThemForGood) {
    TestEngine t;
    Object& o = t.engine().create_object("R");
    auto& r = o.add_component<Runner>();
    SequenceHandle h = r.start_sequence(r.Forever());
    t.step(3);
    // Three steps give two resumes: the sequence started before the first step, which is still
    // frame 0, so NextFrame is first met in frame 1 and then in frame 2.
    EXPECT_EQ(r.resumed_after_stop, 2);
    o.set_active(false);
    EXPECT_FALSE(h.running());
    o.set_active(true);
    t.step(3);
    EXPECT_EQ(r.resumed_after_stop, 2) << "not resumed on reactivation";
    EXPECT_TRUE(r.start_sequence(r.Forever()).running()) << "a new start runs again";
}

TEST(Sequences, StopOneStopAllAndSelfDeactivation) {
    TestEngine t;
    auto& r = t.engine().create_object("R").add_component<Runner>();
    SequenceHandle a = r.start_sequence(r.Forever());
    SequenceHandle b = r.start_sequence(r.Forever());
    a.stop();
    EXPECT_FALSE(a.running());
    EXPECT_TRUE(b.running());
    r.stop_all_sequences();
    EXPECT_FALSE(b.running());
    EXPECT_EQ(t.engine().scheduler().running_count(), 0u);

    r.start_sequence(r.StopsItself());
    t.step(2);
    EXPECT_EQ(r.log, (std::vector<std::string>{"self@0"}));
}

TEST(Sequences, DestroyingTheOwnerFreesThem) {
    TestEngine t;
    Object& o = t.engine().create_object("R");
    auto& r = o.add_component<Runner>();
    r.start_sequence(r.Forever());
    o.destroy();
    t.step();
    EXPECT_EQ(t.engine().scheduler().running_count(), 0u);
}

// The record a new sequence takes may be one an earlier sequence left free; the order in which a
// frame resumes them must not depend on that, or the same input plays out differently.
TEST(Sequences, AFrameResumesThemInTheOrderTheyStarted) {
    TestEngine t;
    auto& r = t.engine().create_object("R").add_component<Runner>();
    t.step();
    for (int i = 0; i < 3; ++i)
        r.start_sequence(r.Brief());
    r.start_sequence(r.Tick("first"));
    t.step(2); // the brief ones end and leave their records free
    r.start_sequence(r.Tick("second"));
    // Drops what "first" logged while the brief sequences ended, so that only frames with both
    // tickers are compared.
    r.log.clear();
    t.step(2);
    EXPECT_EQ(r.log, (std::vector<std::string>{"first", "second", "first", "second"}));
}
