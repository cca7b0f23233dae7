#pragma once
// A sound, kept one of two ways: decoded, as interleaved 32-bit float PCM (short effects), or
// encoded, as the bytes of an Ogg Vorbis file that are decoded while the sound plays (music:
// minutes of it would take tens of megabytes as floats). Both know their channel count, sample
// rate and exact length. Clips never change once made, so registries, sources and the audio
// thread share one through std::shared_ptr<const AudioClip> without copying or locking.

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
    // A clip of `frame_count` frames kept as the Ogg Vorbis file `encoded`, which the caller
    // has checked (see ogg_decoder.h).
    static std::shared_ptr<const AudioClip>
    make_encoded(std::string name, int channels, int sample_rate, std::size_t frame_count,
                 std::shared_ptr<const std::string> encoded);

    // The same sound under another name; the samples or bytes are shared, not copied.
    std::shared_ptr<const AudioClip> renamed(std::string name) const;

    const std::string& name() const { return m_name; }
    int channels() const { return m_channels; }
    int sample_rate() const { return m_sample_rate; }
    std::size_t frame_count() const { return m_frame_count; }
    double length() const { return static_cast<double>(m_frame_count) / m_sample_rate; }

    bool is_encoded() const { return m_encoded != nullptr; }
    // The Ogg Vorbis bytes of an encoded clip; null for a decoded one.
    const std::shared_ptr<const std::string>& encoded() const { return m_encoded; }
    // The samples of a decoded clip; empty for an encoded one.
    std::span<const float> samples() const {
        return m_samples ? std::span<const float>(*m_samples) : std::span<const float>();
    }
    float sample(std::size_t frame, int channel) const {
        return (*m_samples)[frame * static_cast<std::size_t>(m_channels) +
                            static_cast<std::size_t>(channel)];
    }
    // Bytes this clip keeps in memory (samples or encoded bytes).
    std::size_t memory_size() const;

private:
    struct Data {
        std::shared_ptr<const std::vector<float>> samples;
        std::shared_ptr<const std::string> encoded;
    };
    AudioClip(std::string name, int channels, int sample_rate, std::size_t frame_count, Data data);

    std::string m_name;
    int m_channels;
    int m_sample_rate;
    std::size_t m_frame_count;
    std::shared_ptr<const std::vector<float>> m_samples;
    std::shared_ptr<const std::string> m_encoded;
};

} // namespace platform
