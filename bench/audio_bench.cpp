// Audio: decoding a three-minute stereo Ogg Vorbis file (the longest song music), and one
// device pull through the mixer with one and with many voices.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "platform/audio/audio_source.h"
#include "platform/audio/ogg_decoder.h"
#include "platform/headless/headless_device.h"
#include "tools/synth/ogg_writer.h"
#include "tools/synth/voice.h"

namespace {

namespace fs = std::filesystem;
namespace synth = tapline::synth;

constexpr double kSongSeconds = 180;

// A file in the temporary folder, removed at exit.
struct TempFile {
    fs::path path;
    ~TempFile() {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

// Three minutes of chords and a bass line, encoded once per run.
const fs::path& song_file() {
    static const TempFile file{[] {
        synth::Buffer song = synth::Buffer::silence(kSongSeconds, 2);
        const double chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
        for (int bar = 0; bar < static_cast<int>(kSongSeconds / 2); ++bar) {
            const auto& chord = chords[bar % 4];
            for (int i = 0; i < 3; ++i)
                synth::mix_into(song,
                                synth::render_tone({.wave = synth::Wave::Saw,
                                                    .hz = synth::midi_to_hz(chord[i]),
                                                    .seconds = 1.8,
                                                    .envelope = {0.01, 0.3, 0.6f, 0.15},
                                                    .gain = 0.15f,
                                                    .cutoff_hz = 2000}),
                                bar * 2.0, 1.0f, -0.5f + 0.5f * i);
            synth::mix_into(song,
                            synth::render_tone({.wave = synth::Wave::Triangle,
                                                .hz = synth::midi_to_hz(chord[0] - 24),
                                                .seconds = 0.4,
                                                .envelope = {0.005, 0.2, 0.3f, 0.1},
                                                .gain = 0.4f}),
                            bar * 2.0);
        }
        synth::normalize(song, 0.8f);
        fs::path path = fs::temp_directory_path() / "tapline-bench-song.ogg";
        if (auto written = synth::write_ogg_vorbis(path, song); !written)
            throw std::runtime_error(written.error().message);
        return path;
    }()};
    return file.path;
}

void BM_DecodeThreeMinuteSong(benchmark::State& state) {
    const fs::path& file = song_file();
    for (auto _ : state) {
        auto clip = platform::decode_ogg_file(file, "song");
        if (!clip) state.SkipWithError(clip.error().message.c_str());
        benchmark::DoNotOptimize(clip);
    }
    // Seconds of audio decoded per second: the ratio to real time.
    state.counters["x_realtime"] = benchmark::Counter(
        kSongSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeThreeMinuteSong)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 1024-frame stereo pull at 48 kHz of N looping 44.1 kHz stereo sources (resampled).
void BM_MixPull(benchmark::State& state) {
    platform::EngineConfig config;
    platform::Engine engine(std::make_unique<platform::HeadlessDevice>(), config);
    auto& mixer = engine.module<platform::AudioMixer>();
    mixer.set_rendering(platform::Rendering::Device);
    auto clip = platform::AudioClip::make("bed", 2, 44100, std::vector<float>(44100 * 2, 0.01f));
    for (int i = 0; i < state.range(0); ++i) {
        auto& source = engine.create_object("Speaker").add_component<platform::AudioSource>();
        source.set_clip(clip);
        source.set_loop(platform::Loop::On);
        source.play();
    }
    std::vector<float> out(1024 * 2);
    for (auto _ : state) {
        mixer.mix(out.data(), 1024, 2, 48000);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024 * state.range(0));
}
BENCHMARK(BM_MixPull)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace
