#pragma once
// A piece of a clip played faster or slower with its pitch kept (SoundTouch's time stretch).
// The output's time t sounds what the clip held at `from + t * tempo`, so a beat at `from + x`
// in the clip is heard at `x / tempo`, with no drift over any length; each single beat may
// move by up to one stretch sequence (12 ms) as the stretcher places it.

#include <memory>
#include <optional>

#include "platform/audio/audio_clip.h"
#include "platform/result.h"

namespace platform {

struct StretchRequest {
    double tempo = 1;         // 0.5 to 2: how many seconds of the clip one second plays
    double from = 0;          // seconds into the clip
    std::optional<double> to; // the clip's end when none
};

// A decoded clip of the stretched piece; an encoded clip is decoded for it. Safe on any thread.
Result<std::shared_ptr<const AudioClip>> stretch_clip(const AudioClip& clip,
                                                      const StretchRequest& request);

} // namespace platform
