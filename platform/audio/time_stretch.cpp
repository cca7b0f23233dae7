#include "platform/audio/time_stretch.h"

#include <algorithm>
#include <cmath>
#include <soundtouch/SoundTouch.h>
#include <vector>

#include "platform/audio/ogg_decoder.h"

namespace platform {

namespace {

// The frames [first, last) of the clip, interleaved.
Result<std::vector<float>> piece(const AudioClip& clip, std::size_t first, std::size_t last) {
    const auto channels = static_cast<std::size_t>(clip.channels());
    std::vector<float> out((last - first) * channels);
    if (!clip.is_encoded()) {
        std::span<const float> all = clip.samples();
        std::copy(all.begin() + static_cast<std::ptrdiff_t>(first * channels),
                  all.begin() + static_cast<std::ptrdiff_t>(last * channels), out.begin());
        return out;
    }
    auto stream = OggStream::open(*clip.encoded(), clip.name());
    if (!stream) return stream.error();
    if (auto sought = (*stream)->seek(first); !sought) return sought.error();
    std::size_t done = 0;
    while (done < last - first) {
        auto read = (*stream)->read(out.data() + done * channels, last - first - done);
        if (!read) return read.error();
        if (*read == 0) break;
        done += *read;
    }
    out.resize(done * channels);
    return out;
}

constexpr int kSequenceMs = 12;

// Where the stretcher puts a beat, on average, against its stretched time, in seconds. A beat
// is heard from the first sequence that holds it; at tempo t < 1 that sequence took it from
// its last (1 - t) part, at t > 1 from anywhere in it, so slow beats come early and fast ones
// late, by a share of a sequence.
double mean_beat_shift(double tempo) {
    const double sequence = kSequenceMs / 1000.0;
    const double spread = tempo < 1 ? (1 + tempo) / 2 : 0.5;
    return sequence * (1 - 1 / tempo) * spread;
}

} // namespace

Result<std::shared_ptr<const AudioClip>> stretch_clip(const AudioClip& clip,
                                                      const StretchRequest& request) {
    if (!(request.tempo >= 0.5 && request.tempo <= 2.0))
        return Error{clip.name() + ": a tempo from 0.5 to 2 is needed"};
    const double rate = clip.sample_rate();
    const std::size_t total = clip.frame_count();
    auto frame_at = [&](double seconds) {
        return std::min(total, static_cast<std::size_t>(std::max(0.0, std::round(seconds * rate))));
    };
    const std::size_t first = frame_at(request.from);
    const std::size_t last = request.to ? std::max(first, frame_at(*request.to)) : total;
    auto input = piece(clip, first, last);
    if (!input) return input.error();
    const auto channels = static_cast<std::size_t>(clip.channels());
    const std::size_t in_frames = input->size() / channels;

    soundtouch::SoundTouch stretcher;
    stretcher.setChannels(static_cast<unsigned>(channels));
    stretcher.setSampleRate(static_cast<unsigned>(clip.sample_rate()));
    stretcher.setTempo(request.tempo);
    // Short sequences: a beat then lands at most one sequence from its place (SoundTouch's
    // defaults, tuned for sound rather than timing, move it by up to 40 ms at half speed).
    stretcher.setSetting(SETTING_SEQUENCE_MS, kSequenceMs);
    stretcher.setSetting(SETTING_SEEKWINDOW_MS, 6);
    stretcher.setSetting(SETTING_OVERLAP_MS, 3);
    const auto wanted =
        static_cast<std::size_t>(std::llround(static_cast<double>(in_frames) / request.tempo));
    std::vector<float> out;
    out.reserve((wanted + 8192) * channels);
    std::vector<float> block(4096 * channels);
    auto drain = [&] {
        while (true) {
            unsigned got = stretcher.receiveSamples(block.data(), 4096);
            if (got == 0) break;
            out.insert(out.end(), block.begin(),
                       block.begin() + static_cast<std::ptrdiff_t>(got * channels));
        }
    };
    constexpr std::size_t kChunk = 8192;
    for (std::size_t at = 0; at < in_frames; at += kChunk) {
        const std::size_t n = std::min(kChunk, in_frames - at);
        stretcher.putSamples(input->data() + at * channels, static_cast<unsigned>(n));
        drain();
    }
    stretcher.flush();
    drain();
    // SoundTouch gives the output from its first frame on, its own delay already taken off;
    // what is left is the beats' mean shift, undone here by moving the whole output.
    const auto shift =
        static_cast<std::ptrdiff_t>(std::llround(mean_beat_shift(request.tempo) * rate));
    if (shift > 0) {
        const auto drop = std::min(out.size(), static_cast<std::size_t>(shift) * channels);
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(drop));
    } else if (shift < 0) {
        out.insert(out.begin(), static_cast<std::size_t>(-shift) * channels, 0.0f);
    }
    out.resize(std::min(out.size(), wanted * channels));
    out.resize(wanted * channels, 0.0f);
    return AudioClip::make(clip.name(), clip.channels(), clip.sample_rate(), std::move(out));
}

} // namespace platform
