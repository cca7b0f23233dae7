/*
 * Implements the operations that build a song from sounds: making silence, adding one buffer into
 * another, scaling and fading. Times come in as seconds and pass through to_frames, so they all
 * round alike. Apart from silence, the editing functions change the buffer in place.
 */
#include "buffer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace tapline::synth {

std::size_t to_frames(double seconds, int sample_rate) {
    // Rounds to the nearest frame: 0.011 s at 44100 Hz is 485.1, so 485. Negative times give 0
    // instead of a huge unsigned count.
    return seconds <= 0 ? 0 : static_cast<std::size_t>(std::llround(seconds * sample_rate));
}

Buffer Buffer::silence(double seconds, int channels, int sample_rate) {
    Buffer buffer{sample_rate, channels, {}};
    buffer.samples.assign(to_frames(seconds, sample_rate) * static_cast<std::size_t>(channels), 0);
    return buffer;
}

float peak(const Buffer& buffer) {
    float top = 0;
    for (float s : buffer.samples)
        top = std::max(top, std::abs(s));
    return top;
}

void apply_gain(Buffer& buffer, float gain) {
    for (float& s : buffer.samples)
        s *= gain;
}

void normalize(Buffer& buffer, float target) {
    const float top = peak(buffer);
    // The check avoids dividing by zero on silence. A peak of 2 with a target of 0.5 gives a gain
    // of 0.25.
    if (top > 0) apply_gain(buffer, target / top);
}

void mix_into(Buffer& target, const Buffer& source, double at_seconds, float gain, float pan) {
    assert(target.sample_rate == source.sample_rate && "resample before mixing");
    assert((source.channels == target.channels || source.channels == 1) &&
           "channel counts must match, or the source must be mono");
    const std::size_t start = to_frames(at_seconds, target.sample_rate);
    const std::size_t end = start + source.frames();
    // Must come before the loop, since at() does not check its range. New frames are zero and the
    // target never shrinks.
    if (target.frames() < end)
        target.samples.resize(end * static_cast<std::size_t>(target.channels), 0);

    std::vector<float> channel_gain(static_cast<std::size_t>(target.channels), gain);
    if (source.channels == 1 && target.channels == 2) {
        // Maps -1..1 to 0..90 degrees. Pan 0.3 gives about 0.52 left and 0.85 right, whose squares
        // add up to 1.
        const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * std::numbers::pi / 4;
        channel_gain[0] = gain * static_cast<float>(std::cos(angle));
        channel_gain[1] = gain * static_cast<float>(std::sin(angle));
    }
    for (std::size_t f = 0; f < source.frames(); ++f)
        for (int c = 0; c < target.channels; ++c)
            target.at(start + f, c) += channel_gain[static_cast<std::size_t>(c)] *
                                       source.at(f, source.channels == 1 ? 0 : c);
}

void fade_in(Buffer& buffer, double seconds) {
    // A fade longer than the buffer is shortened to fit. With n = 0 the loop does not run, so
    // nothing is divided by zero.
    const std::size_t n = std::min(to_frames(seconds, buffer.sample_rate), buffer.frames());
    for (std::size_t f = 0; f < n; ++f)
        for (int c = 0; c < buffer.channels; ++c)
            buffer.at(f, c) *= static_cast<float>(f) / static_cast<float>(n);
}

void fade_out(Buffer& buffer, double seconds) {
    const std::size_t total = buffer.frames();
    const std::size_t n = std::min(to_frames(seconds, buffer.sample_rate), total);
    // Counts back from the end: the last frame is multiplied by 0, the first faded one by (n - 1)
    // / n.
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < buffer.channels; ++c)
            buffer.at(total - 1 - i, c) *= static_cast<float>(i) / static_cast<float>(n);
}

} // namespace tapline::synth
