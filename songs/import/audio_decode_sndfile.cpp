// The desktop's decoding: libsndfile reads every format the importer takes.
#include <sndfile.h>

#include <memory>

#include "songs/import/audio_decode.h"
#include "songs/import/stem_mix.h"

namespace tapline::song_import {

namespace {

// The limit holds for decode_mono. Its message spells out the 8, so the two have to change
// together.
constexpr int kMaxChannels = 8;

// The deleter for decode_stereo's handle. unique_ptr skips it for a null pointer, so a failed open
// closes nothing.
struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

// Averages the channels of each frame into one sample, 4096 frames at a time, and copies the title
// and artist while the handle is open. Errors carry the full path.
platform::Result<MonoAudio> decode_mono(const std::filesystem::path& file) {
    // libsndfile gives a damaged Ogg Vorbis file a vaguer message (and keeps memory of its
    // failed open).
    if (auto checked = check_ogg_vorbis(file); !checked) return checked.error();
    // libsndfile wants the format field zero when it opens such a file for reading, and fills in
    // the struct itself.
    SF_INFO info{};
    SNDFILE* raw = sf_open(file.c_str(), SFM_READ, &info);
    if (!raw)
        return platform::make_error(file.string(), "is no audio of a kind that can be read (WAV, "
                                                   "FLAC, Ogg Vorbis, Opus, MP3)");
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> sound(raw, sf_close);
    // Checked before the channel count sizes the block and divides the sum.
    if (info.channels < 1 || info.channels > kMaxChannels)
        return platform::make_error(file.string(), std::to_string(info.channels) +
                                                       " channels (at most 8 are read)");
    if (info.samplerate < 8000 || info.samplerate > 192000)
        return platform::make_error(file.string(),
                                    "a sample rate of " + std::to_string(info.samplerate) + " Hz");
    MonoAudio audio;
    audio.sampleRate = info.samplerate;
    for (auto [tag, field] :
         {std::pair{SF_STR_TITLE, &audio.title}, {SF_STR_ARTIST, &audio.artist}})
        if (const char* text = sf_get_string(sound.get(), tag)) *field = text;
    if (info.frames > 0 && info.frames < (1LL << 31)) audio.samples.reserve(info.frames);
    std::vector<float> block(4096 * static_cast<std::size_t>(info.channels));
    // A bound against a header that lies: no song is longer than an hour.
    const long long maxFrames = 3600LL * info.samplerate;
    for (;;) {
        // The count is in frames (one sample per channel). The last block may be partly filled, so
        // the loop below stops at `got`.
        const sf_count_t got = sf_readf_float(sound.get(), block.data(), 4096);
        if (got <= 0) break;
        for (sf_count_t f = 0; f < got; ++f) {
            float sum = 0;
            for (int c = 0; c < info.channels; ++c)
                sum += block[f * info.channels + c];
            // In stereo, 0.5 and -0.1 sum to 0.4 and give 0.2.
            audio.samples.push_back(sum / static_cast<float>(info.channels));
        }
        // Tested once per block, so the limit (158,760,000 frames at 44100 Hz) is passed by at
        // most 4096 frames.
        if (static_cast<long long>(audio.samples.size()) > maxFrames)
            return platform::make_error(file.string(), "longer than an hour");
    }
    // A read gives 0 both at the end and on a failure. The error state tells them apart, so a
    // half-decoded song is refused.
    if (sf_error(sound.get()) != SF_ERR_NO_ERROR)
        return platform::make_error(file.string(),
                                    std::string("damaged: ") + sf_strerror(sound.get()));
    if (audio.samples.empty()) return platform::make_error(file.string(), "holds no sound");
    return audio;
}

// Keeps the first two channels, or doubles a single one. Errors carry the bare file name, not the
// full path as in decode_mono.
platform::Result<synth::Buffer> decode_stereo(const std::filesystem::path& path) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    const std::string name = path.filename().string();
    // With no handle to ask, sf_strerror(nullptr) gives the reason of the failed open.
    if (!file)
        return platform::make_error(name,
                                    std::string("cannot be decoded: ") + sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 8000 || info.samplerate > 192000)
        return platform::make_error(name, "not audio this game can play (" +
                                              std::to_string(info.channels) + " channels at " +
                                              std::to_string(info.samplerate) + " Hz)");
    // Refuses early on the header's word; the check inside the loop counts what was really
    // decoded.
    if (static_cast<double>(info.frames) > kMaxMusicSeconds * info.samplerate)
        return platform::make_error(
            name, "longer than " + std::to_string(int(kMaxMusicSeconds / 60)) + " minutes");
    synth::Buffer out;
    out.channels = 2;
    out.sample_rate = info.samplerate;
    const auto channels = static_cast<std::size_t>(info.channels);
    // Clamped first, since a negative count cast to size_t would ask for an enormous reserve.
    out.samples.reserve(static_cast<std::size_t>(std::max<sf_count_t>(info.frames, 0)) * 2);
    std::vector<float> chunk(4096 * channels);
    while (true) {
        const sf_count_t got = sf_readf_float(file.get(), chunk.data(), 4096);
        if (got <= 0) break;
        for (sf_count_t f = 0; f < got; ++f) {
            // With 6 channels, frame 2 starts at sample 12.
            const float* frame = &chunk[static_cast<std::size_t>(f) * channels];
            out.samples.push_back(frame[0]);
            out.samples.push_back(channels > 1 ? frame[1] : frame[0]);
        }
        if (out.seconds() > kMaxMusicSeconds)
            return platform::make_error(name, "longer than the game takes");
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        return platform::make_error(name, std::string("damaged: ") + sf_strerror(file.get()));
    if (out.frames() == 0) return platform::make_error(name, "holds no sound");
    return out;
}

} // namespace tapline::song_import
