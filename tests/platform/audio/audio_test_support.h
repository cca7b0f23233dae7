#pragma once
// Small clips with known samples and a scene object carrying a source.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "tests/support/test_engine.h"

namespace tapline::testing {

// A clip of `seconds` at `rate` whose sample at frame f, channel c is value(f, c).
inline std::shared_ptr<const platform::AudioClip>
make_clip(std::string name, double seconds, int rate = 1000, int channels = 1,
          std::function<float(std::size_t, int)> value = {}) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    std::vector<float> samples(frames * static_cast<std::size_t>(channels), 0.5f);
    if (value)
        for (std::size_t f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                    value(f, c);
    return platform::AudioClip::make(std::move(name), channels, rate, std::move(samples));
}

// A started engine (one frame run, so every further step advances game time by 0.02 s) with
// one object carrying an AudioSource.
class SourceFixture {
public:
    SourceFixture()
        : object(t.engine().create_object("Speaker")),
          source(object.add_component<platform::AudioSource>()) {
        t.step();
    }
    platform::AudioMixer& mixer() { return t.engine().module<platform::AudioMixer>(); }

    TestEngine t;
    platform::Object& object;
    platform::AudioSource& source;
};

} // namespace tapline::testing
