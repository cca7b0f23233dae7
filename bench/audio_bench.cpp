// Audio: decoding a three-minute stereo Ogg Vorbis file (the longest song music) whole and as a
// stream, one device pull through the mixer with one and with many voices, and the audio
// device's callback as a game drives it, with its heap allocations; and a practice section's
// time stretch.
//
//   tapline_bench --benchmark_filter='Audio|Decode|Mix|Stretch'

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "allocation_counter.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/ogg_decoder.h"
#include "platform/audio/stb_vorbis_stream.h"
#include "platform/audio/time_stretch.h"
#include "platform/headless/headless_device.h"
#include "tools/synth/ogg_writer.h"
#include "tools/synth/voice.h"

namespace {

namespace fs = std::filesystem;
namespace synth = tapline::synth;

// Sets both the length of the synthesised song and the rate counter, so the two agree.
constexpr double kSongSeconds = 180;

// A file in the temporary folder, removed at exit.
struct TempFile {
    fs::path path;
    ~TempFile() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

// Three minutes of chords and a bass line, encoded once per run.
const fs::path& song_file() {
    // Built on the first call and destroyed at exit, which removes the file. The lambda returns a
    // path and not a TempFile, so no temporary deletes the file early. If encoding throws, the
    // static stays unset and the next call tries again.
    static const TempFile file{[] {
        synth::Buffer song = synth::Buffer::silence(kSongSeconds, 2);
        // MIDI note numbers: C major, A minor, F major and G major, one chord per bar.
        const double chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
        // Bars last two seconds, so 180 s gives 90 of them.
        for (int bar = 0; bar < static_cast<int>(kSongSeconds / 2); ++bar) {
            const auto& chord = chords[bar % 4];
            // The last argument takes the three notes through -0.5, 0 and 0.5.
            for (int i = 0; i < 3; ++i)
                synth::mix_into(song,
                                synth::render_tone({.wave = synth::Wave::Saw,
                                                    .hz = synth::midi_to_hz(chord[i]),
                                                    .seconds = 1.8,
                                                    .envelope = {0.01, 0.3, 0.6f, 0.15},
                                                    .gain = 0.15f,
                                                    .cutoff_hz = 2000}),
                                bar * 2.0, 1.0f, -0.5f + 0.5f * i);
            // 24 semitones down is two octaves: the first chord's 60 becomes 36.
            synth::mix_into(song,
                            synth::render_tone({.wave = synth::Wave::Triangle,
                                                .hz = synth::midi_to_hz(chord[0] - 24),
                                                .seconds = 0.4,
                                                .envelope = {0.005, 0.2, 0.3f, 0.1},
                                                .gain = 0.4f}),
                            bar * 2.0);
        }
        // The overlapping tones add up, so the level is set once all are mixed.
        synth::normalize(song, 0.8f);
        fs::path path = fs::temp_directory_path() / "tapline-bench-song.ogg";
        if (auto written = synth::write_ogg_vorbis(path, song); !written)
            throw std::runtime_error(written.error().message);
        return path;
    }()};
    return file.path;
}

void BM_DecodeThreeMinuteSong(benchmark::State& state) {
    // Fetched before the loop, so synthesis and encoding are not timed.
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
// Wall time is the base of the rate counter: decoding 180 s of audio in half a second reads as
// 360.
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

// The same song decoded piece by piece, as the feeder does ahead of the device, by the stream
// type given (libvorbis's OggStream on the desktop, stb_vorbis's as in the browser).
template <class Stream>
void DecodeStreamed(benchmark::State& state) {
    auto loaded = platform::load_ogg_file(song_file(), "song");
    if (!loaded || !(*loaded)->is_encoded()) {
        state.SkipWithError("the song did not load as an encoded clip");
        return;
    }
    const std::string& bytes = *(*loaded)->encoded();
    std::vector<float> piece(4096 * 2);
    for (auto _ : state) {
        auto stream = Stream::open(bytes, "song");
        while (stream && *(*stream)->read(piece.data(), 4096) > 0)
            benchmark::DoNotOptimize(piece.data());
    }
    state.counters["x_realtime"] = benchmark::Counter(
        kSongSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A practice rate change takes effect when the section's music is stretched again: a 20 s
// section (arg 0) and the whole song (arg 1) from the encoded song, at the rate in tenths.
void BM_StretchPracticeSection(benchmark::State& state) {
    auto loaded = platform::load_ogg_file(song_file(), "song");
    if (!loaded) {
        state.SkipWithError(loaded.error().message.c_str());
        return;
    }
    const double tempo = static_cast<double>(state.range(1)) / 100;
    platform::StretchRequest request{tempo, 60, 80.0};
    if (state.range(0) == 1) request = {tempo, 0, {}};
    for (auto _ : state) {
        auto stretched = platform::stretch_clip(**loaded, request);
        if (!stretched) state.SkipWithError(stretched.error().message.c_str());
        benchmark::DoNotOptimize(stretched);
    }
}
BENCHMARK(BM_StretchPracticeSection)
    ->ArgsProduct({{0, 1}, {50, 75, 125, 200}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DecodeThreeMinuteSongAsAStream(benchmark::State& state) {
    DecodeStreamed<platform::OggStream>(state);
}
BENCHMARK(BM_DecodeThreeMinuteSongAsAStream)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeThreeMinuteSongWithStbVorbis(benchmark::State& state) {
    DecodeStreamed<platform::StbVorbisStream>(state);
}
BENCHMARK(BM_DecodeThreeMinuteSongWithStbVorbis)->Unit(benchmark::kMillisecond)->UseRealTime();

// The audio device's callback: one 512-frame buffer at 48 kHz through AudioOutput::render (the
// clock, the timed commands, the mixer, the copy for a recording) while a streamed song plays
// and the game fires an effect every fifth of a second. Buffers are asked for at the device's
// pace, so the feeder decodes ahead as it would. Counters: the callback's share of its
// buffer's duration, and heap allocations per callback.
void BM_AudioCallback(benchmark::State& state) {
    namespace fs = std::filesystem;
    platform::EngineConfig config;
    platform::Engine engine(std::make_unique<platform::HeadlessDevice>(), config);
    auto song = platform::load_ogg_file(song_file(), "song");
    if (!song) {
        state.SkipWithError(song.error().message.c_str());
        return;
    }
    auto click = platform::AudioClip::make("click", 2, 44100, std::vector<float>(2 * 8820, 0.1f));
    const platform::AudioDeviceInfo device{"bench", 48000, 2, 512, 512.0 / 48000};
    const double period = 512.0 / 48000;
    const fs::path recording = fs::temp_directory_path() / "tapline-bench-callback.wav";
    {
        platform::AudioOutput output(engine, device);
        if (state.range(0) == 1) (void)output.record_to(recording);
        output.start();
        auto& music = engine.create_object("Music").add_component<platform::AudioSource>();
        auto& effects = engine.create_object("Effects").add_component<platform::AudioSource>();
        music.set_clip(*song);
        music.set_loop(platform::Loop::On);
        music.play();
        std::vector<float> buffer(512 * 2);
        const double start = platform::audio_wall_now();
        output.publish_step(0, start);
        double due = start;
        std::uint64_t allocations = 0;
        std::uint64_t calls = 0;
        for (auto _ : state) {
            state.PauseTiming();
            if (calls % 19 == 0) effects.play_one_shot(click);
            due += period;
            std::this_thread::sleep_for(
                std::chrono::duration<double>(due - platform::audio_wall_now()));
            state.ResumeTiming();
            const std::uint64_t before = tapline::bench::allocation_count();
            output.render(buffer.data(), 512, platform::audio_wall_now());
            allocations += tapline::bench::allocation_count() - before;
            ++calls;
        }
        state.counters["allocs_per_call"] = static_cast<double>(allocations) /
                                            static_cast<double>(std::max<std::uint64_t>(1, calls));
        const platform::AudioOutput::Stats stats = output.stats();
        state.counters["budget_share"] = stats.callback_mean_ms / (period * 1000);
        state.counters["max_ms"] = stats.callback_max_ms;
        state.counters["underrun_frames"] = static_cast<double>(stats.render.underrun_frames);
        output.stop();
        music.clear_clip();
    }
    std::error_code ignored;
    fs::remove(recording, ignored);
}
BENCHMARK(BM_AudioCallback)
    ->ArgName("recording")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1500);

} // namespace
