// Mouse, touch and keys become the game's touch list one frame at a time.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/display/input_mapping.h"

using platform::FrameInput;
using platform::InputMapper;
using platform::PlayKey;
using platform::Touch;
using platform::TouchPhase;
using platform::Vec2;

namespace {

// One frame's touches as "finger:phase" words, e.g. "0:began 8:moved".
std::string Phases(const FrameInput& frame) {
    std::string out;
    for (const Touch& t : frame.touches) {
        if (!out.empty()) out += ' ';
        out += std::to_string(t.finger_id) + ":" + std::string(platform::to_string(t.phase));
    }
    return out;
}

// Each call hands the mapper an empty frame, so the result holds just what the mapper adds. Held
// touches and waiting events stay in the mapper between calls, so two calls stand for two frames.
FrameInput Next(InputMapper& mapper) {
    FrameInput frame;
    mapper.next_frame(frame);
    return frame;
}

} // namespace

// One mouse drag followed frame by frame. The mouse is finger 0 and makes a touch only while its
// button is down, but the pointer position follows it either way.
TEST(InputMapping, MouseDragGivesEachPhaseInItsFrameWithDeltasAndThePointer) {
    InputMapper mapper;
    mapper.mouse_move({10, 10}, 1); // hovering touches nothing
    FrameInput hover = Next(mapper);
    EXPECT_EQ(Phases(hover), "");
    EXPECT_EQ(hover.pointer.position, (Vec2{10, 10}));
    EXPECT_FALSE(hover.pointer.held);

    mapper.mouse_down({100, 200}, 2);
    FrameInput down = Next(mapper);
    EXPECT_EQ(Phases(down), "0:began");
    EXPECT_TRUE(down.pointer.pressed && down.pointer.held);

    mapper.mouse_move({110, 200}, 3);
    mapper.mouse_move({130, 190}, 4); // moves between two frames add up
    FrameInput moved = Next(mapper);
    EXPECT_EQ(Phases(moved), "0:moved");
    // The delta is taken from where the finger stood in the last frame: (130, 190) less (100, 200)
    // gives (30, -10), the sum of both moves.
    EXPECT_EQ(moved.touches[0].delta_position, (Vec2{30, -10}));
    EXPECT_FALSE(moved.pointer.pressed);

    // A held finger stays in the list even in a frame without events.
    EXPECT_EQ(Phases(Next(mapper)), "0:stationary");

    mapper.mouse_up({130, 190}, 5);
    FrameInput up = Next(mapper);
    EXPECT_EQ(Phases(up), "0:ended");
    EXPECT_TRUE(up.pointer.released);
    EXPECT_FALSE(up.pointer.held);
    // A touch is reported as ended for one frame and then leaves the list.
    EXPECT_EQ(Phases(Next(mapper)), "");
}

// A touch has one phase per frame, so a press and its release cannot share one. The press goes out
// first and the release waits in the mapper for the next frame; otherwise a quick tap would lose
// its beginning or its end.
TEST(InputMapping, APressAndReleaseInOneFrameAreATapOverTwoFrames) {
    struct Case {
        const char* name;
        std::function<void(InputMapper&)> tap;
        std::string finger;
    };
    const std::vector<Case> cases = {
        {"mouse",
         [](InputMapper& m) {
             m.mouse_down({50, 50}, 1);
             m.mouse_up({50, 50}, 1);
         },
         "0"},
        {"Space",
         [](InputMapper& m) {
             m.key_down(PlayKey::Space, 1);
             m.key_up(PlayKey::Space, 1);
         },
         "1"},
        {"touch screen",
         [](InputMapper& m) {
             // 77 is the screen's own id for the finger. The mapper gives out its own ids instead,
             // and those for touch screens start at 8.
             m.finger_down(77, {50, 50}, 1);
             m.finger_up(77, {50, 50}, 1);
         },
         "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputMapper mapper;
        c.tap(mapper);
        EXPECT_EQ(Phases(Next(mapper)), c.finger + ":began");
        EXPECT_EQ(Phases(Next(mapper)), c.finger + ":ended");
        EXPECT_EQ(Phases(Next(mapper)), "");
        // Idle means that no touch is held and no event is still waiting to be handed out.
        EXPECT_TRUE(mapper.idle());
    }
}

TEST(InputMapping, AMoveBeforeAQuickReleaseStillCounts) {
    // A fast flick on a touch screen: down, across and up between two frames.
    InputMapper mapper;
    mapper.finger_down(5, {300, 400}, 1);
    mapper.finger_move(5, {260, 400}, 2);
    mapper.finger_up(5, {260, 400}, 3);
    EXPECT_EQ(Phases(Next(mapper)), "8:began");
    FrameInput up = Next(mapper);
    ASSERT_EQ(Phases(up), "8:ended");
    // The move is not lost with the shortened touch: 260 - 300 = -40 comes with the ended phase.
    EXPECT_EQ(up.touches[0].delta_position, (Vec2{-40, 0}));
}

// A key stroke is a scripted slide of four frames: began, two moved, ended. Left plays it with
// finger 4, and Up plays two at once with fingers 6 and 7, so different keys can overlap without
// sharing an id.
TEST(InputMapping, KeyStrokesSlideTheirWayAndUpSpreadsTwoFingers) {
    InputMapper mapper({720, 1280});
    mapper.key_down(PlayKey::Left, 10);
    mapper.key_down(PlayKey::Up, 11);
    mapper.key_up(PlayKey::Left, 12); // the stroke plays on, whatever the key does
    std::vector<FrameInput> frames;
    for (int i = 0; i < 5; ++i)
        frames.push_back(Next(mapper));
    EXPECT_EQ(Phases(frames[0]), "4:began 6:began 7:began");
    EXPECT_EQ(Phases(frames[1]), "4:moved 6:moved 7:moved");
    EXPECT_EQ(Phases(frames[2]), "4:moved 6:moved 7:moved");
    EXPECT_EQ(Phases(frames[3]), "4:ended 6:ended 7:ended");
    EXPECT_EQ(Phases(frames[4]), "");
    // Only the two moved frames are checked for direction. Touches come in order of finger id, so
    // index 0 is the Left stroke and 1 and 2 are the spread.
    for (int i : {1, 2}) {
        EXPECT_LT(frames[i].touches[0].delta_position.x, 0) << "the Left stroke moves left";
        EXPECT_LT(frames[i].touches[1].delta_position.x, 0) << "the spread's left finger";
        EXPECT_GT(frames[i].touches[2].delta_position.x, 0) << "the spread's right finger";
    }
    EXPECT_LT(frames[0].touches[1].position.x, frames[0].touches[2].position.x);
    // Each event time stays with its touch, so the delay to this frame can be measured.
    std::vector<std::uint32_t> times(mapper.last_frame_times().begin(),
                                     mapper.last_frame_times().end());
    // The times belong to the latest frame alone. The fifth frame took no event, so nothing is
    // left over from the two key presses at 10 and 11.
    EXPECT_TRUE(times.empty());
    mapper.key_down(PlayKey::Right, 42);
    Next(mapper);
    ASSERT_EQ(mapper.last_frame_times().size(), 1u);
    EXPECT_EQ(mapper.last_frame_times()[0], 42u);
}

TEST(InputMapping, ASecondPressDuringAStrokePlaysAnotherAfterIt) {
    InputMapper mapper({720, 1280});
    mapper.key_down(PlayKey::Right, 1);
    // This frame takes the first stroke's began phase, so the second press arrives while that
    // stroke is still running.
    Next(mapper);
    mapper.key_down(PlayKey::Right, 2);
    std::string phases;
    for (int i = 0; i < 8; ++i)
        phases += '[' + Phases(Next(mapper)) + ']';
    // The second press neither restarts the running stroke nor is dropped. Its began phase comes
    // in the frame after the first stroke's ended, because both use finger 5.
    EXPECT_EQ(phases, "[5:moved][5:moved][5:ended][5:began][5:moved][5:moved][5:ended][]");
}

TEST(InputMapping, TouchScreenFingersHaveTheirOwnIdsAndFreeThemWhenLifted) {
    InputMapper mapper;
    mapper.mouse_down({1, 1}, 1);
    mapper.finger_down(1001, {10, 10}, 1);
    mapper.finger_down(1002, {20, 20}, 1);
    EXPECT_EQ(Phases(Next(mapper)), "0:began 8:began 9:began");
    mapper.finger_up(1001, {10, 10}, 2);
    mapper.finger_up(4242, {0, 0}, 2); // a finger never seen is ignored
    EXPECT_EQ(Phases(Next(mapper)), "0:stationary 8:ended 9:stationary");
    // Id 8 became free once its ended phase was reported, so the new finger takes it again, while
    // finger 1002 keeps 9.
    mapper.finger_down(1003, {30, 30}, 3);
    EXPECT_EQ(Phases(Next(mapper)), "0:stationary 8:began 9:stationary");
}

TEST(InputMapping, BackKeysAndLosingTheWindow) {
    InputMapper mapper;
    // Escape and Backspace both mean back. They set a flag for one frame and make no touch.
    mapper.key_down(PlayKey::Escape, 1);
    mapper.key_down(PlayKey::Backspace, 1);
    EXPECT_TRUE(Next(mapper).back_key_down) << "two presses in a frame are one back key";
    EXPECT_FALSE(Next(mapper).back_key_down);

    mapper.mouse_down({5, 5}, 2);
    mapper.key_down(PlayKey::J, 2);
    mapper.finger_down(9, {7, 7}, 2);
    // The three touches must have begun in an earlier frame, so that release_all has running
    // touches to end.
    Next(mapper);
    mapper.release_all(3);
    mapper.key_up(PlayKey::J, 4); // the key's own release, late, changes nothing
    // Mouse and key touches end normally, but a finger on the touch screen is canceled, since it
    // was not lifted.
    EXPECT_EQ(Phases(Next(mapper)), "0:ended 3:ended 8:canceled");
    EXPECT_TRUE(mapper.idle());
}

TEST(InputMapping, ScriptTouchesStayFirstAndTheFrameKeepsThem) {
    InputMapper mapper;
    FrameInput frame;
    // This stands for a touch that a script put into the frame before the mapper ran. The mapper
    // must append to the list and not clear it.
    frame.touches.push_back({0, TouchPhase::Began, {1, 2}, {}});
    mapper.key_down(PlayKey::F, 1);
    mapper.next_frame(frame);
    EXPECT_EQ(Phases(frame), "0:began 2:began");
    // The script's touch came from no device event, so just the F key has a time here.
    EXPECT_EQ(mapper.last_frame_times().size(), 1u);
}

TEST(InputMapping, AFrameGivenItsSpanTakesOnlyWhatHappenedBeforeItsEnd) {
    // Events that arrived while a frame was due but not yet run belong to the next frame: each
    // press lands in the frame whose span (ending at 20, 40, 60 ms) holds its time.
    auto next = [](InputMapper& m, std::uint32_t end) {
        FrameInput frame;
        m.next_frame(frame, end);
        return Phases(frame);
    };
    struct Case {
        const char* name;
        std::function<void(InputMapper&)> events;
        std::vector<std::string> frames; // spans ending at 20, 40, 60 after `base`
        std::uint32_t base = 0;
    };
    const std::vector<Case> cases = {
        {"mouse press at 25 and release at 45",
         [](InputMapper& m) {
             m.mouse_down({50, 50}, 25);
             m.mouse_up({50, 50}, 45);
         },
         {"", "0:began", "0:ended"}},
        {"a press at the very end of a span is the next one's",
         [](InputMapper& m) {
             // A span leaves out its own end: 20 is not before 20, so the press waits for the span
             // that ends at 40.
             m.finger_down(3, {50, 50}, 20);
         },
         {"", "8:began", "8:stationary"}},
        {"a held key pressed at 19",
         [](InputMapper& m) { m.key_down(PlayKey::Space, 19); },
         {"1:began", "1:stationary", "1:stationary"}},
        {"a stroke starts in its key's span",
         [](InputMapper& m) { m.key_down(PlayKey::Right, 41); },
         {"", "", "5:began"}},
        {"a move before the span's end counts, a later one waits",
         [](InputMapper& m) {
             m.finger_down(3, {50, 50}, 1);
             m.finger_move(3, {60, 50}, 30);
         },
         {"8:began", "8:moved", "8:stationary"}},
        {"the millisecond counter wraps",
         [](InputMapper& m) {
             // The counter starts 16 below its wrap, so the press is stamped 25 - 16 = 9 and the
             // spans end at 4, 24 and 44. Times must be compared by their wrapped difference; a
             // plain comparison breaks when one side has wrapped and the other has not.
             m.mouse_down({50, 50}, 0xFFFFFFF0u + 25);
         },
         {"", "0:began", "0:stationary"},
         0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputMapper mapper;
        c.events(mapper);
        // All events are already queued before the first frame, so the mapper itself has to hold
        // back the later ones.
        for (std::size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(next(mapper, c.base + 20 * static_cast<std::uint32_t>(i + 1)), c.frames[i])
                << "frame " << i;
    }

    // Losing the window lets go at once, whatever the time it was stamped with.
    InputMapper mapper;
    mapper.mouse_down({5, 5}, 1);
    EXPECT_EQ(next(mapper, 20), "0:began");
    // 500 lies far beyond the span's end at 40, so an ordinary event with this time would have to
    // wait.
    mapper.release_all(500);
    EXPECT_EQ(next(mapper, 40), "0:ended");
}
