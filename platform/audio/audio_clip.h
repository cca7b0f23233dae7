#pragma once
// A decoded sound: interleaved 32-bit float PCM with its channel count and sample rate. Clips
// never change once made, so registries, sources and the mixer's audio thread share one through
// std::shared_ptr<const AudioClip> without copying or locking.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

class AudioClip {
public:
    // `samples` holds frame after frame, `channels` values each (left, right for stereo).
    AudioClip(std::string name, int channels, int sample_rate, std::vector<float> samples);

    static std::shared_ptr<const AudioClip> make(std::string name, int channels, int sample_rate,
                                                 std::vector<float> samples) {
        return std::make_shared<const AudioClip>(std::move(name), channels, sample_rate,
                                                 std::move(samples));
    }

    // The same sound under another name; the samples are shared, not copied.
    std::shared_ptr<const AudioClip> renamed(std::string name) const;

    const std::string& name() const { return m_name; }
    int channels() const { return m_channels; }
    int sample_rate() const { return m_sample_rate; }
    std::size_t frame_count() const { return m_frame_count; }
    double length() const { return static_cast<double>(m_frame_count) / m_sample_rate; }

    std::span<const float> samples() const { return *m_samples; }
    float sample(std::size_t frame, int channel) const {
        return (*m_samples)[frame * static_cast<std::size_t>(m_channels) +
                            static_cast<std::size_t>(channel)];
    }

private:
    AudioClip(std::string name, int channels, int sample_rate,
              std::shared_ptr<const std::vector<float>> samples);

    std::string m_name;
    int m_channels;
    int m_sample_rate;
    std::size_t m_frame_count;
    std::shared_ptr<const std::vector<float>> m_samples;
};

} // namespace platform
