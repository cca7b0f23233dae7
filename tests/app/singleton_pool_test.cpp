/*
 * Checks how managers are found or created, how pooled objects are reused, and how version strings
 * become numbers. The singleton tests build small scenes on a bare test engine and compare what
 * Instance() returns with the objects placed there. The pool tests share a fixture with one pool,
 * one parent and two templates. The version checks call static functions and need no engine.
 */
#include <gtest/gtest.h>

#include <climits>

#include "app/mono_singleton.h"
#include "app/object_generator.h"
#include "platform/camera.h"
#include "services/global_setting.h"
#include "tests/support/test_engine.h"

using namespace platform;
using tapline::testing::TestEngine;

namespace {

struct Manager : MonoSingleton<Manager> {
    int awakes = 0;
    // Shared by all instances and counted in the constructor, so it keeps growing from test to
    // test. A test that reads it has to set it to 0 first.
    static inline int created = 0;
    Manager() { ++created; }

protected:
    void awake() override {
        MonoSingleton<Manager>::awake();
        ++awakes;
    }
};

// Looks the manager up from its own creation hook, as a manager that needs another might.
struct EarlyCaller : Component {
    Manager* seen = nullptr;

protected:
    void awake() override { seen = &Manager::Instance(); }
};

} // namespace

TEST(MonoSingleton, FindsThePlacedOneBeforeItsCreationHookAndLeavesASecondAlone) {
    TestEngine t;
    Manager::created = 0;
    // The caller is placed first, so its creation hook runs before the manager's own. Instance()
    // therefore has to find a manager that hasn't been awakened yet.
    t.engine().register_scene("S", [](Engine& e) {
        e.create_object("Caller").add_component<EarlyCaller>();
        e.create_object("First").add_component<Manager>();
        e.create_object("Second").add_component<Manager>();
    });
    ASSERT_TRUE(t.engine().open_first_scene("S"));
    auto* caller = t.engine().find_object("Caller")->get_component<EarlyCaller>();
    Manager* first = t.engine().find_object("First")->get_component<Manager>();
    EXPECT_EQ(caller->seen, first);
    EXPECT_EQ(&Manager::Instance(), first);
    // Two managers were placed and two were constructed, so the early lookup did not make a third.
    EXPECT_EQ(Manager::created, 2) << "the second one is neither destroyed nor replaced";
    EXPECT_NE(t.engine().find_object("Second"), nullptr);
}

TEST(MonoSingleton, IsFoundAfreshAfterItsSceneIsGoneAndCreatedWhenMissing) {
    TestEngine t;
    t.engine().register_scene("A",
                              [](Engine& e) { e.create_object("M").add_component<Manager>(); });
    t.engine().register_scene("B",
                              [](Engine& e) { e.create_object("M").add_component<Manager>(); });
    t.engine().register_scene("Empty", [](Engine&) {});
    ASSERT_TRUE(t.engine().open_first_scene("A"));
    // A handle and not a pointer, since it can be asked later whether its object still exists.
    Handle<Manager> inA(Manager::Instance());
    ASSERT_TRUE(t.engine().load_scene("B"));
    // The requested scene takes over in the next frame, so a step is needed before the old one is
    // gone.
    t.step();
    EXPECT_FALSE(inA) << "destroyed with its scene";
    // The lookup has to drop its memory of the destroyed manager and find the one placed in scene
    // B.
    Manager* inB = &Manager::Instance();
    EXPECT_EQ(inB, t.engine().find_object("M")->get_component<Manager>());
    EXPECT_EQ(inB->awakes, 1);
    ASSERT_TRUE(t.engine().load_scene("Empty"));
    t.step();
    Manager& made = Manager::Instance();
    // With none placed, Instance() makes one on a hidden object in the persistent scene, and
    // further calls return that same one.
    EXPECT_TRUE(made.object().hidden());
    EXPECT_EQ(made.object().scene(), &t.engine().persistent_scene());
    EXPECT_EQ(&Manager::Instance(), &made);
}

// Gives each pool test a fresh engine with a pool and a parent object.
class ObjectPool : public ::testing::Test {
protected:
    void SetUp() override {
        t.engine().register_template("Note", [](Object& root) { root.set_local_scale({2, 3, 1}); });
        // Its copies rename themselves "Note", which gives two different templates whose objects
        // share a name.
        t.engine().register_template("Other", [](Object& root) { root.set_name("Note"); });
        pool = &t.engine().create_object("Pool").add_component<ObjectGenerator>();
        parent = &t.engine().create_object("Board");
        note = *t.engine().find_template("Note");
    }
    TestEngine t;
    ObjectGenerator* pool = nullptr;
    Object* parent = nullptr;
    TemplateRef note = nullptr;
};

TEST_F(ObjectPool, ReusesReturnedObjectsInOrderAtLocalZeroWithTheTemplateScale) {
    Object* a = pool->GenerateObject(note, parent);
    Object* b = pool->GenerateObject(note, parent);
    Object* c = pool->GenerateObject(note, parent);
    EXPECT_EQ(t.engine().live_object_count(), 6u); // pool, board, three copies, the prototype
    // Changes position and scale so that the checks after reuse prove they are reset.
    a->set_local_position({5, 5, 0});
    a->set_local_scale({9, 9, 9});
    // Returned as b, a, c and handed out again in that order: the pool is a queue, not a stack.
    for (Object* o : {b, a, c})
        pool->UnActiveObject(*o);
    EXPECT_FALSE(a->active_self());
    EXPECT_EQ(a->parent(), &pool->object());

    Object* other = &t.engine().create_object("Other");
    EXPECT_EQ(pool->GenerateObject(note, other), b);
    EXPECT_EQ(pool->GenerateObject(note, other), a);
    EXPECT_EQ(pool->GenerateObject(note, other), c);
    // The 6 objects from before plus the new "Other" parent.
    EXPECT_EQ(t.engine().live_object_count(), 7u) << "no new copies";
    EXPECT_TRUE(a->active_in_hierarchy());
    EXPECT_EQ(a->parent(), other);
    EXPECT_EQ(a->local_position(), Vec3(0, 0, 0));
    EXPECT_EQ(a->local_scale(), Vec3(2, 3, 1));
    EXPECT_EQ(pool->GenerateObject(nullptr, other), nullptr);
    EXPECT_EQ(pool->GenerateObject<Camera>(note, other), nullptr) << "no such component";
}

TEST_F(ObjectPool, TemplatesOfTheSameNameShareAQueue) {
    Object* fromNote = pool->GenerateObject(note, parent);
    pool->UnActiveObject(*fromNote);
    // The object made from one template is handed out for the other, because the queue is chosen
    // by name.
    EXPECT_EQ(pool->GenerateObject(*t.engine().find_template("Other"), parent), fromNote);
    pool->GenerateInAdvance(note, 3);
    // The first object has left the queue again, so just the three made in advance are in it.
    EXPECT_EQ(pool->unActiveObjectList.at("Note").size(), 3u);
}

TEST(GlobalSettingVersions, NumbersAndConfiguration) {
    struct Case {
        const char* version;
        int number;
    };
    // The number is major x 100000 + minor x 100 + patch: 1.2.3 gives 100000 + 200 + 3 = 100203.
    // 1.0.100 and 1.1.0 therefore both give 100100. A part that is missing or not a number counts
    // as 0. Results beyond int are clamped: 21474.83647.0 adds up to 2155764700, above INT_MAX.
    for (Case c : {Case{"1.0.0", 100000}, Case{"1.2.3", 100203}, Case{"1.0.100", 100100},
                   Case{"1.1.0", 100100}, Case{"2.x.1", 200001}, Case{"3", 300000},
                   Case{"1.88888881.8", INT_MAX}, Case{"-99999.0.0", INT_MIN},
                   Case{"21474.83647.0", INT_MAX}})
        EXPECT_EQ(GlobalSetting::StringToVersionNumber(c.version), c.number) << c.version;
    auto config =
        GlobalSetting::ParseConfig(R"({"AppVersion":"1.2.3","AppVersionNumber":7})", "cfg");
    ASSERT_TRUE(config);
    // The number is worked out from AppVersion, and the 7 written in the JSON is ignored.
    EXPECT_EQ(config->AppVersionNumber, 100203);
    EXPECT_EQ(config->AppContentVersion, "1.2");
    EXPECT_EQ(config->AppVersionCode, 100000);
    EXPECT_FALSE(GlobalSetting::ParseConfig("{", "cfg"));
}
