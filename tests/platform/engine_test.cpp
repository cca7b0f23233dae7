/*
 * Runs small object trees, scenes and modules through a test engine and checks the order and the
 * frame in which things happen. A test builds its objects, calls step() to run whole frames, and
 * then compares what components recorded with what the engine reports. Most requests made between
 * frames, such as destroying an object, loading a scene, posting work or pausing, take effect only
 * once a frame runs, so many checks come in pairs around a step(). Recorder components write into
 * one shared list, while the pause test counts calls in its own probe. One frame is 0.02 s of game
 * time, and the expected times follow from that.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "tests/support/test_engine.h"

using namespace platform;
using tapline::testing::TestEngine;

// A handle must stay plain data: copying or dropping one runs no code, so it cannot count
// references or register with its target.
static_assert(std::is_trivially_copyable_v<Handle<Object>>);

namespace {

// Shared by the whole test program. Tests that compare it clear it first, because Recorders in
// other tests write here too.
std::vector<std::string> g_calls;

// Writes "tag.hook" for each hook the engine calls, so one list shows the order across several
// objects.
struct Recorder : Component {
    std::string tag;
    explicit Recorder(std::string t) : tag(std::move(t)) {}
    void awake() override { g_calls.push_back(tag + ".awake"); }
    void on_enable() override { g_calls.push_back(tag + ".enable"); }
    void start() override { g_calls.push_back(tag + ".start"); }
    void update() override { g_calls.push_back(tag + ".update"); }
    void on_disable() override { g_calls.push_back(tag + ".disable"); }
    void on_destroy() override { g_calls.push_back(tag + ".destroy"); }
};

} // namespace

TEST(Lifecycle, HooksRunInTheWrittenOrder) {
    TestEngine t;
    g_calls.clear();
    // While the build is open, waking is held back, so a whole tree can be put together before its
    // first hook runs.
    t.engine().begin_build();
    Object& a = t.engine().create_object("A");
    a.add_component<Recorder>("a");
    Object& b = t.engine().create_object("B", &a);
    b.add_component<Recorder>("b");
    EXPECT_TRUE(g_calls.empty()) << "nothing wakes while the build is open";
    t.engine().end_build();
    t.step();
    // Turning off the parent disables the child too. It happens before the next frame, so neither
    // object gets a second update; the destroy hooks follow when that frame ends.
    a.set_active(false);
    a.destroy();
    t.step();
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"a.awake", "a.enable", "b.awake", "b.enable", "a.start",
                                        "b.start", "a.update", "b.update", "a.disable", "b.disable",
                                        "a.destroy", "b.destroy"}));
}

TEST(Lifecycle, InactiveObjectWakesOnFirstActivation) {
    TestEngine t;
    g_calls.clear();
    Object& a = t.engine().create_object("A");
    // The object is turned off before the component is added, so the Recorder never sees an active
    // object until the activation below.
    a.set_active(false);
    a.add_component<Recorder>("a");
    t.step();
    EXPECT_TRUE(g_calls.empty());
    a.set_active(true);
    t.step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.awake", "a.enable", "a.start", "a.update"}));
}

TEST(Handles, ReadEmptyOnceTheTargetIsDestroyed) {
    TestEngine t;
    Object& a = t.engine().create_object("A");
    auto& r = a.add_component<Recorder>("a");
    Handle<Object> object(a);
    Handle<Recorder> component(r);
    // A handle to a component converts to one of its base class and must go empty together with
    // it.
    Handle<Component> base = component;
    a.destroy();
    EXPECT_TRUE(object) << "destroy is deferred to the end of the frame";
    t.step();
    EXPECT_FALSE(object);
    EXPECT_FALSE(component);
    EXPECT_FALSE(base);
    // A new object may reuse the slot; the old handle stays empty.
    Object& b = t.engine().create_object("B");
    EXPECT_FALSE(object);
    EXPECT_TRUE(Handle<Object>(b));
}

TEST(Hierarchy, ActiveStateAndTransformsFollowTheParent) {
    TestEngine t;
    Object& parent = t.engine().create_object("P");
    Object& child = t.engine().create_object("C", &parent);
    parent.set_local_position({10, 0, 0});
    parent.set_local_scale({2, 2, 1});
    child.set_local_position({1, 1, 0});
    // The parent's scale applies to the child's offset before its position is added: 10 + 2 * 1 =
    // 12 and 0 + 2 * 1 = 2.
    EXPECT_EQ(child.position(), Vec3(12, 2, 0));
    parent.set_local_rotation(90);
    // A quarter turn takes the scaled offset (2, 2) to (-2, 2), which gives (10 - 2, 0 + 2) = (8,
    // 2). The comparison is loose because the rotation is computed in floating point.
    Vec3 p = child.position();
    EXPECT_NEAR(p.x, 8, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);

    parent.set_active(false);
    // The child's own flag is untouched, so it becomes active again as soon as it hangs under an
    // active parent.
    EXPECT_TRUE(child.active_self());
    EXPECT_FALSE(child.active_in_hierarchy());

    // Reparenting keeps the world position.
    Object& other = t.engine().create_object("O");
    Vec3 before = child.position();
    child.set_parent(&other);
    EXPECT_NEAR(child.position().x, before.x, 1e-4);
    EXPECT_NEAR(child.position().y, before.y, 1e-4);
    EXPECT_TRUE(child.active_in_hierarchy());
    EXPECT_EQ(other.find("C"), &child);
}

TEST(Hierarchy, SiblingIndexAndPaths) {
    TestEngine t;
    Object& root = t.engine().create_object("Canvas");
    Object& a = t.engine().create_object("A", &root);
    Object& b = t.engine().create_object("B", &root);
    t.engine().create_object("C", &b);
    EXPECT_EQ(b.sibling_index(), 1u);
    // Moving B to the front shifts A from index 0 to 1.
    b.set_sibling_index(0);
    EXPECT_EQ(&root.child(0), &b);
    EXPECT_EQ(a.sibling_index(), 1u);
    EXPECT_EQ(t.engine().find_object("Canvas/B/C")->path(), "Canvas/B/C");
    EXPECT_EQ(t.engine().find_object("Canvas/X"), nullptr);
}

TEST(Scenes, LoadReplacesTheSceneAtTheEndOfTheFrameAndKeepsMarkedObjects) {
    TestEngine t;
    int built = 0;
    t.engine().register_scene("One", [&](Engine& e) {
        ++built;
        e.create_object("InOne").add_component<Recorder>("one");
    });
    t.engine().register_scene("Two", [&](Engine& e) { e.create_object("InTwo"); });
    ASSERT_TRUE(t.engine().load_scene("One"));
    // load_scene() only notes the request; the build function runs within the next frame.
    EXPECT_EQ(built, 0);
    t.step();
    EXPECT_EQ(t.engine().active_scene()->name(), "One");
    // Created while scene One is active, so without the mark it would go away with that scene.
    Object& kept = t.engine().create_object("Kept");
    kept.keep_across_loads();
    Handle<Object> in_one(t.engine().find_object("InOne"));
    ASSERT_TRUE(t.engine().load_scene("Two"));
    t.step();
    EXPECT_FALSE(in_one);
    EXPECT_NE(t.engine().find_object("Kept"), nullptr);
    EXPECT_NE(t.engine().find_object("InTwo"), nullptr);
    EXPECT_FALSE(t.engine().load_scene("Nowhere"));
    EXPECT_EQ(t.engine().load_scene("Nowhere").error().message, "unknown scene \"Nowhere\"");
}

TEST(Scenes, BackgroundLoadWaitsForActivation) {
    TestEngine t;
    t.engine().register_scene("Next", [](Engine& e) { e.create_object("N"); });
    auto op = t.engine().load_scene_async("Next");
    ASSERT_TRUE(op);
    // The load holds for as long as activation is not allowed, however many frames pass.
    t.step(3);
    EXPECT_FALSE((*op)->done);
    EXPECT_EQ(t.engine().find_object("N"), nullptr);
    (*op)->allow_scene_activation = true;
    t.step();
    EXPECT_TRUE((*op)->done);
    EXPECT_NE(t.engine().find_object("N"), nullptr);
}

TEST(Templates, InstantiateCopiesTheTreeAndPrototypeStaysInactive) {
    TestEngine t;
    t.engine().register_template("Row", [](Object& root) {
        root.set_local_scale({2, 2, 2});
        root.add_component<Recorder>("row");
        root.engine().create_object("Label", &root);
    });
    auto tmpl = t.engine().find_template("Row");
    ASSERT_TRUE(tmpl);
    g_calls.clear();
    Object& proto = (*tmpl)->prototype();
    EXPECT_FALSE(proto.active_in_hierarchy());
    EXPECT_EQ(proto.local_scale(), Vec3(2, 2, 2));
    EXPECT_TRUE(g_calls.empty()) << "a prototype is never awoken";
    Object& copy = t.engine().instantiate(**tmpl);
    EXPECT_EQ(copy.name(), "Row");
    EXPECT_NE(copy.find("Label"), nullptr);
    // Instantiating wakes the copy at once, without a step(). Its start hook is missing here
    // because that waits for a frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"row.awake", "row.enable"}));
    EXPECT_EQ(t.engine().find_component<Recorder>(), copy.get_component<Recorder>())
        << "the prototype is not in a loaded scene";
    EXPECT_FALSE(t.engine().find_template("Nope"));
}

TEST(Posts, RunOnTheMainThreadInTheNextFrame) {
    TestEngine t;
    int ran = 0;
    std::thread worker([&] { t.engine().post([&] { ++ran; }); });
    // Joining first makes sure the post is already queued, so the zero below shows that it waits
    // for a frame and not that the thread was slow.
    worker.join();
    EXPECT_EQ(ran, 0);
    t.step();
    EXPECT_EQ(ran, 1);
}

TEST(Clock, GameTimeIsFrameCountTimesStep) {
    TestEngine t;
    t.step(501);
    // The first frame is number 0, so the 501st is number 500, and 500 * 0.02 s = 10 s.
    EXPECT_EQ(t.engine().time().frame_count(), 500u);
    EXPECT_DOUBLE_EQ(t.engine().time().time(), 10.0);
    EXPECT_EQ(t.engine().time().delta_time(), 0.02f);
}

namespace {

// Counts what a paused application must hold and what must go on.
struct PauseProbe : Component {
    int updates = 0, fixedSteps = 0, frames = 0;
    bool waited = false;
    void start() override { start_sequence(Wait()); }
    void update() override { ++updates; }
    void fixed_update() override { ++fixedSteps; }
    // Counts one frame per resume. At the fifth it also waits one second of game time, so a pause
    // has both kinds of wait to hold back.
    Sequence Wait() {
        while (true) {
            co_await NextFrame();
            ++frames;
            if (frames == 5) {
                co_await Seconds(1);
                waited = true;
            }
        }
    }
};

struct PausedStepCounter : EngineModule {
    explicit PausedStepCounter(Engine&) {}
    int steps = 0;
    void paused_step() override { ++steps; }
};

} // namespace

TEST(Pause, GameTimeHooksAndSequencesHoldWhilePostsAndThePausedStepGoOn) {
    TestEngine t;
    Engine& engine = t.engine();
    auto& probe = engine.create_object("Probe").add_component<PauseProbe>();
    auto& counter = engine.module<PausedStepCounter>();
    t.step(10); // frames 0..9; a one-second wait began in frame 5, at 0.1 s
    engine.set_paused(true);
    EXPECT_FALSE(engine.paused()) << "from the next frame on";
    // Frame 9 is the last one run, so game time stands at 9 * 0.02 = 0.18 s.
    const double heldAt = engine.time().time();
    const int updates = probe.updates, fixedSteps = probe.fixedSteps, frames = probe.frames;
    int posted = 0;
    t.step();
    EXPECT_TRUE(engine.paused());
    engine.post([&] { ++posted; });
    // With the step before, this makes 100 paused frames, or 2 s of unscaled time. The frame count
    // goes from 9 to 109.
    t.step(99);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(counter.steps, 100);
    EXPECT_EQ(engine.time().time(), heldAt);
    EXPECT_DOUBLE_EQ(engine.time().unscaled_time(), heldAt + 2.0);
    EXPECT_EQ(engine.time().frame_count(), 109u) << "frames still count";
    EXPECT_EQ(probe.updates, updates);
    EXPECT_EQ(probe.fixedSteps, fixedSteps);
    EXPECT_EQ(probe.frames, frames);
    EXPECT_FALSE(probe.waited) << "two paused seconds are not game seconds";

    engine.set_paused(false);
    t.step();
    EXPECT_DOUBLE_EQ(engine.time().time(), heldAt + 0.02) << "time goes on from where it held";
    // 0.18 + 0.02 + 44 * 0.02 = 1.08 s, one frame short of the wait's end at 0.1 + 1 = 1.1 s.
    t.step(44); // game time 1.08 s
    EXPECT_FALSE(probe.waited);
    t.step(); // 1.1 s
    EXPECT_TRUE(probe.waited);
    std::vector<std::string> pauses;
    for (const auto& line : t.device().trace_lines())
        if (line.event == "pause") pauses.push_back(line.fields["op"]);
    // The pause is traced when it starts and when it ends, not once per paused frame.
    EXPECT_EQ(pauses, (std::vector<std::string>{"begin", "end"}));
}
