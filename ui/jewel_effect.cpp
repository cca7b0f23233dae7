#include "ui/jewel_effect.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "audio/sound_manager.h"
#include "player/player_data_manager.h"
#include "ui/effect_manager.h"
#include "ui/ui_manager.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// The unsigned angle between two directions, in degrees (0 to 180).
float AngleDegrees(platform::Vec2 from, platform::Vec2 to) {
    float lengths = from.length() * to.length();
    // A zero-length vector has no direction and would divide by zero.
    if (lengths <= 1e-15f) return 0;
    // Rounding can push the cosine just past 1, where acos gives NaN.
    float cosine = std::clamp((from.x * to.x + from.y * to.y) / lengths, -1.0f, 1.0f);
    return std::acos(cosine) / kDegreesToRadians;
}

} // namespace

JewelEffect& JewelEffect::Instance() {
    return platform::Engine::current().module<JewelEffect>();
}

void JewelEffect::PlayJewelEffect(int jewelCount, platform::Vec2 startPos, float delay) {
    Instance().Play(jewelCount, startPos, delay);
}

void JewelEffect::Play(int jewelCount, platform::Vec2 startPos, float delay) {
    if (!jewelPrefab) {
        auto found = m_engine.find_template(kJewelPrefabPath);
        if (!found) return; // no jewel template in this build: the counter stays as it is
        jewelPrefab = *found;
    }
    platform::Vec2 target = UIManager::Instance().GetJewelTargetViewportPos();
    platform::Vec2 mid = (startPos + target) * 0.5f;
    float theta = AngleDegrees({0, 1}, target - startPos) * kDegreesToRadians;
    platform::Vec2 bend{std::cos(theta), std::sin(theta)};
    // Zero or less launches nothing and leaves the counter alone.
    int count = std::min(kMaxJewels, jewelCount);
    std::uniform_real_distribution<float> strength(-curveMaxStrength, curveMaxStrength);
    EffectManager& effects = EffectManager::Instance();
    for (int i = 0; i < count; ++i) {
        platform::Vec2 control = mid - bend * strength(m_engine.random());
        // Counted before the launch, so the count already includes this jewel whenever its
        // callback runs.
        ++remainJewelEffectCount;
        effects.PlayEffect(jewelPrefab, {startPos, control, target}, kFlightTime,
                           delay + static_cast<float>(i) * kLaunchInterval, platform::Ease::InCubic,
                           [] { JewelEffect::Instance().JewelAdd(); });
    }
}

void JewelEffect::JewelAdd() {
    UIManager& ui = UIManager::Instance();
    // In double, which holds every int exactly: near INT_MAX a float rounds past the balance
    // and the gap of a negative counter to a large balance does not fit an int.
    const double shown = ui.GetJewelTextInt();
    const double real = PlayerDataManager::Instance().GetJewel();
    const double remaining = std::max(1, remainJewelEffectCount);
    const double next = std::clamp(shown + (real - shown) / remaining, std::min(shown, real),
                                   std::max(shown, real));
    ui.SetJewelText(static_cast<int>(next)); // toward zero
    SoundManager::Instance().PlaySFX("sfx_jewel");
    remainJewelEffectCount = std::max(0, remainJewelEffectCount - 1);
}
