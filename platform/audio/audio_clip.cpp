/*
 * Builds clips around a shared, constant sample buffer. The public constructor wraps its vector
 * and delegates to the private one, which renamed() also uses so both clips hold the same buffer.
 */
#include "audio_clip.h"

#include <cassert>

namespace platform {

AudioClip::AudioClip(std::string name, int channels, int sample_rate, std::vector<float> samples)
    : AudioClip(std::move(name), channels, sample_rate,
                std::make_shared<const std::vector<float>>(std::move(samples))) {}

AudioClip::AudioClip(std::string name, int channels, int sample_rate,
                     std::shared_ptr<const std::vector<float>> samples)
    : m_name(std::move(name)), m_channels(channels), m_sample_rate(sample_rate),
      m_samples(std::move(samples)) {
    assert(channels > 0 && sample_rate > 0 && "a clip needs channels and a sample rate");
    // A stereo clip with 6 samples has 3 frames; 7 would leave half a frame.
    assert(m_samples->size() % static_cast<std::size_t>(channels) == 0 &&
           "samples must hold whole frames");
    m_frame_count = m_samples->size() / static_cast<std::size_t>(channels);
}

std::shared_ptr<const AudioClip> AudioClip::renamed(std::string name) const {
    // Uses plain new because std::make_shared cannot reach the private constructor.
    return std::shared_ptr<const AudioClip>(
        new AudioClip(std::move(name), m_channels, m_sample_rate, m_samples));
}

} // namespace platform
