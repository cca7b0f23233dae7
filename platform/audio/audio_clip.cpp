/*
 * Builds clips and reports their size. Exactly one of m_samples and m_encoded is set in each clip,
 * and the other methods tell the two kinds apart by which pointer is null.
 */
#include "audio_clip.h"

#include <cassert>

namespace platform {

// The frame count is samples over channels: 6 stereo samples make 3 frames. The zero test avoids a
// division by zero in builds where the asserts are compiled out.
AudioClip::AudioClip(std::string name, int channels, int sample_rate, std::vector<float> samples)
    : m_name(std::move(name)), m_channels(channels), m_sample_rate(sample_rate),
      // Members are set in declaration order: the count is taken before the samples move.
      m_frame_count(channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0),
      m_samples(std::make_shared<const std::vector<float>>(std::move(samples))) {
    assert(channels > 0 && sample_rate > 0 && "a clip needs channels and a sample rate");
    assert(m_samples->size() % static_cast<std::size_t>(channels) == 0 &&
           "samples must hold whole frames");
}

// Private, because the caller supplies the frame count and nothing here compares it with the data.
AudioClip::AudioClip(std::string name, int channels, int sample_rate, std::size_t frame_count,
                     Data data)
    : m_name(std::move(name)), m_channels(channels), m_sample_rate(sample_rate),
      m_frame_count(frame_count), m_samples(std::move(data.samples)),
      m_encoded(std::move(data.encoded)) {
    assert(channels > 0 && sample_rate > 0 && "a clip needs channels and a sample rate");
    assert((m_samples != nullptr) != (m_encoded != nullptr) && "samples or bytes, not both");
}

std::shared_ptr<const AudioClip>
AudioClip::make_encoded(std::string name, int channels, int sample_rate, std::size_t frame_count,
                        std::shared_ptr<const std::string> encoded) {
    // Plain new, since std::make_shared cannot reach the private constructor.
    return std::shared_ptr<const AudioClip>(new AudioClip(
        std::move(name), channels, sample_rate, frame_count, Data{nullptr, std::move(encoded)}));
}

std::shared_ptr<const AudioClip> AudioClip::renamed(std::string name) const {
    return std::shared_ptr<const AudioClip>(new AudioClip(
        std::move(name), m_channels, m_sample_rate, m_frame_count, Data{m_samples, m_encoded}));
}

// Clips made by renamed() share their data, so adding up sizes counts it once per name.
std::size_t AudioClip::memory_size() const {
    if (m_samples) return m_samples->size() * sizeof(float);
    return m_encoded ? m_encoded->size() : 0;
}

} // namespace platform
