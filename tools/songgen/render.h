#pragma once
// Plays an arrangement on the synthesis voices: a drum kit, a bass, a chord pad and a lead
// with a ping-pong echo, mixed in stereo and brought to a peak of -1 dBFS.

#include "tools/songgen/arrangement.h"
#include "tools/synth/buffer.h"

namespace tapline::songgen {

inline constexpr float kSongPeak = 0.8913f; // -1 dBFS
// Rings on after the last bar so the closing chord can fade.
inline constexpr double kTailSeconds = 2.5;

synth::Buffer render_song(const Arrangement& arrangement);

} // namespace tapline::songgen
