// The flying jewels: how many fly, when they land, and how the counter counts up to the
// balance.

#include <algorithm>
#include <climits>
#include <vector>

#include "tests/support/screen_fixture.h"
#include "ui/effect_manager.h"
#include "ui/jewel_effect.h"
#include "ui/ui_manager.h"

namespace tapline::testing {
namespace {

class JewelFlight : public ScreenTest {
protected:
    UIManager& ui() { return UIManager::Instance(); }
    JewelEffect& jewels() { return JewelEffect::Instance(); }
    // The counter and the balance both at `balance`.
    void Settle(int balance) {
        player().userData.jewel = balance;
        ui().SetJewelText(balance);
    }
    // Steps until no jewel is in flight; the counter's value after each landing.
    std::vector<int> Landings(int maxFrames = 500) {
        std::vector<int> shown;
        std::size_t landed = CountEvents("sfx", "name", "sfx_jewel");
        for (int i = 0; i < maxFrames && jewels().remainJewelEffectCount > 0; ++i) {
            step();
            std::size_t now = CountEvents("sfx", "name", "sfx_jewel");
            for (; landed < now; ++landed)
                shown.push_back(ui().GetJewelTextInt());
        }
        return shown;
    }
    std::size_t FlyingJewels() {
        platform::Object* parent = EffectManager::Instance().effectParent.get();
        return parent ? parent->child_count() : 0;
    }
};

TEST_F(JewelFlight, EachLandingClosesAnEqualShareOfTheGap) {
    Settle(100);
    player().GainJewel(100, {0.5f, 0.5f}, 0);
    EXPECT_EQ(player().GetJewel(), 200);
    EXPECT_EQ(ui().GetJewelTextInt(), 100); // the counter waits for the jewels
    EXPECT_EQ(jewels().remainJewelEffectCount, 30);
    std::vector<int> shown = Landings();
    ASSERT_EQ(shown.size(), 30u);
    EXPECT_EQ(shown[0], 103);
    EXPECT_EQ(shown[1], 106);
    EXPECT_EQ(shown.back(), 200);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
}

TEST_F(JewelFlight, HowManyFlyAndWhereTheCounterEnds) {
    struct Case {
        int gain;
        int flying;
    };
    for (Case c : {Case{1, 1}, Case{7, 7}, Case{50, 30}, Case{0, 0}, Case{-5, 0}}) {
        SCOPED_TRACE(c.gain);
        Settle(40);
        std::size_t before = CountEvents("sfx", "name", "sfx_jewel");
        player().GainJewel(c.gain, {0.2f, 0.3f}, 0);
        EXPECT_EQ(jewels().remainJewelEffectCount, c.flying);
        Landings();
        step(2);
        EXPECT_EQ(CountEvents("sfx", "name", "sfx_jewel") - before,
                  static_cast<std::size_t>(c.flying));
        EXPECT_EQ(jewels().remainJewelEffectCount, 0);
        if (c.flying > 0) {
            EXPECT_EQ(ui().GetJewelTextInt(), player().GetJewel());
        }
        EXPECT_EQ(FlyingJewels(), 0u); // every jewel went back to the pool
    }
}

TEST_F(JewelFlight, TheCounterCountsUpToTheBalanceAtTheEndsOfInt) {
    // A push can grant INT_MAX: the balance saturates and the counter must still land on it.
    struct Case {
        int shown;
        int balance;
        int gain;
    };
    for (Case c : {Case{20, 20, INT_MAX}, Case{INT_MAX - 40, INT_MAX - 40, 39},
                   Case{-100, INT_MAX - 10, 10}}) {
        SCOPED_TRACE(::testing::Message() << c.shown << " shown, " << c.balance << " + " << c.gain);
        player().userData.jewel = c.balance;
        ui().SetJewelText(c.shown);
        player().GainJewel(c.gain, {0.5f, 0.5f}, 0);
        std::vector<int> shown = Landings();
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        EXPECT_LE(shown.back(), player().GetJewel()) << "never past the balance";
        EXPECT_EQ(shown.back(), player().GetJewel());
    }
}

TEST_F(JewelFlight, DelayedBurstLaunchesEverySixHundredthsAndLandsAfterItsFlight) {
    Settle(0);
    player().GainJewel(10, {0.5f, 0.2f}, 2.0f);
    seconds(2.0f);
    EXPECT_EQ(FlyingJewels(), 1u); // the first has just left
    EXPECT_EQ(CountEvents("sfx", "name", "sfx_jewel"), 0u);
    seconds(0.54f);
    EXPECT_EQ(FlyingJewels(), 10u); // the last has just left, 2.54 s after the call
    seconds(0.06f);
    EXPECT_EQ(FlyingJewels(), 9u); // the first has landed 0.6 s after leaving
    seconds(0.54f);
    step(1);
    EXPECT_EQ(FlyingJewels(), 0u);
    EXPECT_EQ(ui().GetJewelTextInt(), 10);
}

TEST_F(JewelFlight, OverlappingBurstsStillEndOnTheBalance) {
    Settle(10);
    player().GainJewel(40, {0.5f, 0.5f}, 0);
    step(10);
    player().GainJewel(25, {0.1f, 0.9f}, 0.1f);
    player().UseJewel(5); // spending sets the counter at once, mid-flight
    Landings();
    EXPECT_EQ(ui().GetJewelTextInt(), 70);
}

TEST_F(JewelFlight, EveryLandingPlaysTheSparkle) {
    Settle(0);
    platform::ParticleEffect* sparkle = ui().jewelEffect.get();
    ASSERT_NE(sparkle, nullptr);
    seconds(1); // the sparkle of settling has died away
    player().GainJewel(1, {0.5f, 0.5f}, 0);
    EXPECT_FALSE(sparkle->is_playing());
    Landings();
    EXPECT_TRUE(sparkle->is_playing());
}

TEST_F(JewelFlight, JewelsFlyTowardsTheCounter) {
    Settle(0);
    platform::Vec2 target = ui().GetJewelTargetViewportPos();
    EXPECT_GT(target.x, 0.5f); // the counter sits at the top right
    EXPECT_GT(target.y, 0.5f);
    player().GainJewel(1, {0.5f, 0.1f}, 0);
    step(2);
    ASSERT_EQ(FlyingJewels(), 1u);
    platform::Object& jewel = EffectManager::Instance().effectParent->child(0);
    platform::Camera& camera = *ui().jewelCamera;
    platform::Vec2 early = camera.world_to_viewport(jewel.position()).xy();
    step(26);
    platform::Vec2 late = camera.world_to_viewport(jewel.position()).xy();
    EXPECT_LT((target - late).length(), (target - early).length());
}

TEST_F(JewelFlight, TouchEffectOnlyInTheLobby) {
    auto touch = [&] {
        app.test().next_input().pointer = {.position = {200, 300}, .pressed = true, .held = true};
        step();
        return FlyingJewels();
    };
    ui().SetCurrencyLayer(false);
    EXPECT_EQ(touch(), 1u);
    seconds(1.1f);
    EXPECT_EQ(FlyingJewels(), 0u);
    EnterGame(3);
    ui().SetCurrencyLayer(false);
    EXPECT_EQ(touch(), 0u);
}

} // namespace
} // namespace tapline::testing
