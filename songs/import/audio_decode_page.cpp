// The browser's decoding: the page has decoded each audio file with the browser's decoder and
// left its samples beside it; a file the browser could not decode has none.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "songs/import/audio_decode.h"
#include "songs/import/audio_tags.h"
#include "songs/import/stem_mix.h"

namespace tapline::song_import {

namespace {

constexpr int kMaxChannels = 8;

// The sidecar's header, checked, with the file open at its samples. The samples are read one
// channel at a time straight into their place: a long song is held once, not twice.
struct PageSound {
    static constexpr std::size_t kHeader = 24;
    std::uint32_t channels = 0, rate = 0;
    std::uint64_t frames = 0;
    std::ifstream in;

    // Calls `take(channel, samples)` with each channel's samples in turn.
    template <typename Take>
    platform::Status read_channels(const std::string& where, Take take) {
        std::vector<float> samples(frames);
        for (std::uint32_t c = 0; c < channels; ++c) {
            in.read(reinterpret_cast<char*>(samples.data()),
                    static_cast<std::streamsize>(4 * frames));
            if (!in) return platform::make_error(where, "was not decoded whole by the page");
            take(c, samples);
        }
        return platform::Ok{};
    }
};

platform::Result<PageSound> open_page_sound(const std::filesystem::path& file) {
    const std::string where = file.string();
    const std::filesystem::path decoded = page_decoded_path(file);
    PageSound sound;
    sound.in.open(decoded, std::ios::binary);
    if (!sound.in)
        return platform::make_error(where, "is no audio of a kind that can be read (WAV, FLAC, "
                                           "Ogg Vorbis, Opus, MP3)");
    char head[PageSound::kHeader] = {};
    sound.in.read(head, sizeof head);
    if (!sound.in || std::string_view(head, 8) != std::string_view("TLPCM1\0\0", 8))
        return platform::make_error(where, "was not decoded whole by the page");
    std::memcpy(&sound.channels, head + 8, 4);
    std::memcpy(&sound.rate, head + 12, 4);
    std::memcpy(&sound.frames, head + 16, 8);
    if (sound.channels < 1 || sound.channels > kMaxChannels)
        return platform::make_error(where, std::to_string(sound.channels) +
                                               " channels (at most 8 are read)");
    if (sound.rate < 8000 || sound.rate > 192000)
        return platform::make_error(where,
                                    "a sample rate of " + std::to_string(sound.rate) + " Hz");
    if (static_cast<double>(sound.frames) > kMaxMusicSeconds * sound.rate)
        return platform::make_error(
            where, "longer than " + std::to_string(int(kMaxMusicSeconds / 60)) + " minutes");
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(decoded, ec);
    if (ec || size != PageSound::kHeader + 4 * sound.frames * sound.channels)
        return platform::make_error(where, "was not decoded whole by the page");
    if (sound.frames == 0) return platform::make_error(where, "holds no sound");
    return sound;
}

// The file's own tags, from its first bytes (where every format read here keeps them).
AudioTags tags_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(1u << 20, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return read_audio_tags(head);
}

} // namespace

std::filesystem::path page_decoded_path(const std::filesystem::path& file) {
    return std::filesystem::path("/decoded") / std::filesystem::absolute(file).relative_path();
}

platform::Result<MonoAudio> decode_mono(const std::filesystem::path& file) {
    if (auto checked = check_ogg_vorbis(file); !checked) return checked.error();
    auto sound = open_page_sound(file);
    if (!sound) return sound.error();
    MonoAudio audio;
    audio.sampleRate = static_cast<int>(sound->rate);
    AudioTags tags = tags_of(file);
    audio.title = std::move(tags.title);
    audio.artist = std::move(tags.artist);
    audio.samples.assign(sound->frames, 0.0f);
    auto read =
        sound->read_channels(file.string(), [&](std::uint32_t, const std::vector<float>& in) {
            for (std::size_t f = 0; f < in.size(); ++f)
                audio.samples[f] += in[f];
        });
    if (!read) return read.error();
    // Summed, then divided, as the desktop's decoder mixes.
    const auto channels = static_cast<float>(sound->channels);
    for (float& sample : audio.samples)
        sample /= channels;
    return audio;
}

platform::Result<synth::Buffer> decode_stereo(const std::filesystem::path& file) {
    auto sound = open_page_sound(file);
    if (!sound) return sound.error();
    synth::Buffer out;
    out.channels = 2;
    out.sample_rate = static_cast<int>(sound->rate);
    out.samples.assign(sound->frames * 2, 0.0f);
    const bool mono = sound->channels == 1;
    auto read =
        sound->read_channels(file.string(), [&](std::uint32_t c, const std::vector<float>& in) {
            if (c > 1) return; // as the desktop: the first two channels
            for (std::size_t f = 0; f < in.size(); ++f) {
                out.samples[2 * f + c] = in[f];
                if (mono) out.samples[2 * f + 1] = in[f];
            }
        });
    if (!read) return read.error();
    return out;
}

} // namespace tapline::song_import
