#pragma once
// Sample buffers and the ways sounds are put together: placing one buffer into another at a
// time and pan, gain, normalising and fades. Everything is 32-bit float, interleaved.

#include <cstddef>
#include <vector>

namespace tapline::synth {

inline constexpr int kSampleRate = 44100;

std::size_t to_frames(double seconds, int sample_rate = kSampleRate);

struct Buffer {
    int sample_rate = kSampleRate;
    int channels = 1;
    std::vector<float> samples;

    static Buffer silence(double seconds, int channels = 1, int sample_rate = kSampleRate);

    std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
    double seconds() const { return static_cast<double>(frames()) / sample_rate; }
    float& at(std::size_t frame, int channel) {
        return samples[frame * static_cast<std::size_t>(channels) +
                       static_cast<std::size_t>(channel)];
    }
    float at(std::size_t frame, int channel) const {
        return samples[frame * static_cast<std::size_t>(channels) +
                       static_cast<std::size_t>(channel)];
    }
};

// Largest absolute sample.
float peak(const Buffer& buffer);
void apply_gain(Buffer& buffer, float gain);
// Scales so that the peak is `target` (nothing for a silent buffer).
void normalize(Buffer& buffer, float target);

// Adds `source` into `target` from `at_seconds` on, growing `target` as needed. A mono source
// in a stereo target is placed by `pan` (-1 left, 0 centre, 1 right) at equal power: each side
// gets cos/sin of the pan angle, so the centre is 3 dB down on either side. Otherwise the
// channel counts and sample rates must match.
void mix_into(Buffer& target, const Buffer& source, double at_seconds, float gain = 1.0f,
              float pan = 0.0f);

void fade_in(Buffer& buffer, double seconds);
void fade_out(Buffer& buffer, double seconds);

} // namespace tapline::synth
