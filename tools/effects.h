#pragma once
// The game's effect sounds, synthesised: each name with the recipe that renders it. The names
// are the ones the game fires by; every sound is short, tonal and peaks below full scale.

#include <filesystem>
#include <span>
#include <string_view>

#include "platform/result.h"
#include "tools/synth/buffer.h"

namespace tapline::assetgen {

struct EffectSound {
    std::string_view name;
    synth::Buffer (*render)();
};

std::span<const EffectSound> effect_sounds();

// Peak of every effect after normalising: headroom for the encoder's overshoot.
inline constexpr float kEffectPeak = 0.8f;

// Writes folder/NAME.ogg for every effect, creating the folder.
platform::Status write_effect_sounds(const std::filesystem::path& folder);

} // namespace tapline::assetgen
