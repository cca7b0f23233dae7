// The outside world's answers enter the frame at one point, where the frame-input hook sees
// them before their handler does.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/engine.h"
#include "tests/support/test_engine.h"

using platform::AdAnswer;
using platform::AdAnswered;
using platform::AnswerKind;
using platform::OutsideAnswer;

namespace {

// Writes down what it sees; in playback puts its own answers in place of the world's.
class Journal : public platform::FrameInputHook {
public:
    std::vector<OutsideAnswer> seen;
    std::vector<OutsideAnswer> played; // heard in place of the world's, when not empty
    bool playing = false;

    void frame_input(std::uint64_t, platform::FrameInput&, std::vector<platform::ApplicationEvent>&,
                     double) override {}
    void frame_answers(std::vector<OutsideAnswer>& answers) override {
        seen.insert(seen.end(), answers.begin(), answers.end());
        if (playing) answers = std::exchange(played, {});
    }
    OutsideAnswer answer_now(const OutsideAnswer& live) override {
        seen.push_back(live);
        return playing ? AdAnswered(AdAnswer::RewardedNotLoaded) : live;
    }
    bool answers_played_back() const override { return playing; }
};

} // namespace

TEST(Journal, AnswersAreHeardAtTheNextFrameThroughTheHookWhichMayReplaceThem) {
    tapline::testing::TestEngine test;
    platform::Engine& engine = test.engine();
    Journal journal;
    engine.set_frame_input_hook(&journal);
    std::vector<OutsideAnswer> heard;
    int owner = 0;
    engine.set_answer_handler(AnswerKind::Ad, &owner,
                              [&](const OutsideAnswer& a) { heard.push_back(a); });

    // From a network's thread: nothing is heard before the next frame starts.
    std::thread([&] {
        engine.post_answer(AdAnswered(AdAnswer::Rewarded));
        engine.post_answer(AdAnswered(AdAnswer::RewardedClosed));
    }).join();
    EXPECT_TRUE(heard.empty());
    test.step();
    const std::vector<OutsideAnswer> both = {AdAnswered(AdAnswer::Rewarded),
                                             AdAnswered(AdAnswer::RewardedClosed)};
    EXPECT_EQ(heard, both);
    EXPECT_EQ(journal.seen, both);

    // An answer given at once goes through the hook too.
    const OutsideAnswer ready = AdAnswered(AdAnswer::RewardedShown);
    EXPECT_EQ(engine.answer_now(ready), ready);
    EXPECT_FALSE(engine.answers_played_back());

    // Played back: the world's answers are not heard, the hook's are.
    journal.playing = true;
    journal.played = {AdAnswered(AdAnswer::Rewarded)};
    heard.clear();
    engine.post_answer(AdAnswered(AdAnswer::RewardedClosed));
    test.step();
    EXPECT_EQ(heard, std::vector<OutsideAnswer>{AdAnswered(AdAnswer::Rewarded)});
    EXPECT_EQ(engine.answer_now(ready), AdAnswered(AdAnswer::RewardedNotLoaded));
    EXPECT_TRUE(engine.answers_played_back());

    // A handler removed by someone else's token stays; by its own, it goes.
    int other = 0;
    engine.remove_answer_handler(AnswerKind::Ad, &other);
    engine.post_answer(AdAnswered(AdAnswer::Rewarded));
    journal.playing = false;
    heard.clear();
    test.step();
    EXPECT_EQ(heard.size(), 1u);
    engine.remove_answer_handler(AnswerKind::Ad, &owner);
    engine.post_answer(AdAnswered(AdAnswer::Rewarded));
    test.step();
    EXPECT_EQ(heard.size(), 1u);
    engine.set_frame_input_hook(nullptr);
}
