/*
 * Synthesises ten short game sounds and writes each as an OGG file. A recipe starts with an empty
 * buffer, mixes tones, bells or noise into it at offsets in seconds, and passes it through a
 * common finishing step that fades and levels it. A table pairs each recipe with a name, and the
 * writer walks that table, rendering each entry and naming the file after it. Recipes keep no
 * state between calls, so one can be changed without touching the others, except that the two rank
 * sounds share the stamp.
 */
#include "effects.h"

#include <array>

#include "tools/synth/filter.h"
#include "tools/synth/ogg_writer.h"
#include "tools/synth/voice.h"

namespace tapline::assetgen {

using namespace synth;

namespace {

// Every recipe starts from silence and mixes voices in at their times.
Buffer finish(Buffer sound) {
    // The fade comes first so that the peak is measured on the sound as it ends up; the other way
    // round, a peak in the last 5 ms would be faded below kEffectPeak. Because the level is set
    // here, a gain inside a recipe matters only relative to that recipe's other voices.
    fade_out(sound, 0.005);
    normalize(sound, kEffectPeak);
    return sound;
}

Adsr pluck(double decay, double release = 0.03) {
    // The sustain level is 0, so a note held past its decay dies away by itself. The 3 ms attack
    // softens the onset; callers shape the rest with the decay and the release.
    return Adsr{0.003, decay, 0.0f, release};
}

// A soft, short pop that falls in pitch: the everyday UI click.
Buffer button() {
    Buffer sound;
    mix_into(sound,
             render_tone({.wave = Wave::Sine,
                          .hz = 1400,
                          .end_hz = 760,
                          .seconds = 0.05,
                          .envelope = pluck(0.05, 0.025)}),
             0);
    mix_into(sound,
             render_tone({.wave = Wave::Triangle,
                          .hz = 2100,
                          .end_hz = 1500,
                          .seconds = 0.03,
                          .envelope = pluck(0.03, 0.01),
                          .gain = 0.25f}),
             0);
    return finish(sound);
}

// Two bright rising notes, G5 then D6: "let's go".
Buffer play_button() {
    Buffer sound;
    const double notes[] = {79, 86};
    for (int i = 0; i < 2; ++i) {
        const double hz = midi_to_hz(notes[i]);
        // The second note enters at 75 ms, before the first has had its 100 ms, so the two overlap
        // into one gesture.
        mix_into(
            sound,
            render_tone(
                {.wave = Wave::Triangle, .hz = hz, .seconds = 0.1, .envelope = pluck(0.14, 0.08)}),
            i * 0.075);
        mix_into(sound,
                 render_tone({.wave = Wave::Sine,
                              .hz = hz * 2,
                              .seconds = 0.06,
                              .envelope = pluck(0.08, 0.05),
                              .gain = 0.3f}),
                 i * 0.075);
    }
    return finish(sound);
}

// A sparkling arpeggio of bells up a C major chord, over a soft pad.
Buffer play_unlock() {
    Buffer sound;
    const double notes[] = {84, 88, 91, 96};
    // The bells start 70 ms apart but last 0.55 s, so all four ring together from 0.21 s.
    for (int i = 0; i < 4; ++i)
        mix_into(sound,
                 render_bell({.hz = midi_to_hz(notes[i]),
                              .seconds = 0.55,
                              .ratio = 2.0,
                              .index = 1.5,
                              .time_constant = 0.16}),
                 i * 0.07, 0.8f);
    // The lowest three notes of the arpeggio, an octave down. The low gain and 80 ms attack let
    // them swell in under the bells instead of adding a hit.
    for (double note : {72.0, 76.0, 79.0})
        mix_into(sound,
                 render_tone({.wave = Wave::Triangle,
                              .hz = midi_to_hz(note),
                              .seconds = 0.45,
                              .envelope = {0.08, 0.2, 0.5f, 0.3},
                              .gain = 0.18f}),
                 0.05);
    return finish(sound);
}

// The game begins: a quick rising arpeggio that lands on a full chord with a low thump.
Buffer start() {
    Buffer sound;
    const double run[] = {60, 64, 67};
    for (int i = 0; i < 3; ++i)
        mix_into(sound,
                 render_tone({.wave = Wave::Saw,
                              .hz = midi_to_hz(run[i]),
                              .seconds = 0.06,
                              .envelope = pluck(0.08, 0.04),
                              .gain = 0.5f,
                              .cutoff_hz = 2500}),
                 i * 0.07);
    // The run's notes start at 0, 0.07 and 0.14 s, so 0.21 s is the next step of the same rhythm.
    // Change it together with the run's length or spacing, or the chord falls off the beat.
    const double at = 0.21;
    for (double note : {60.0, 64.0, 67.0, 72.0})
        mix_into(sound,
                 render_tone({.wave = Wave::Saw,
                              .hz = midi_to_hz(note),
                              .seconds = 0.35,
                              .envelope = {0.005, 0.3, 0.45f, 0.35},
                              .gain = 0.35f,
                              .vibrato_hz = 5.5,
                              .vibrato_cents = 8,
                              .cutoff_hz = 3000}),
                 at);
    mix_into(sound,
             render_tone({.wave = Wave::Sine,
                          .hz = 160,
                          .end_hz = 50,
                          .seconds = 0.18,
                          .envelope = pluck(0.2, 0.05),
                          .gain = 0.6f}),
             at);
    return finish(sound);
}

// A slow fall through a minor triad, the last note sinking away.
Buffer gameover() {
    Buffer sound;
    const double notes[] = {67, 63, 60};
    for (int i = 0; i < 3; ++i) {
        const bool last = i == 2;
        const double hz = midi_to_hz(notes[i]);
        // Only the last note glides, by 6% or about a semitone, from roughly 262 Hz to 246 Hz. It
        // is also held longer and given vibrato.
        mix_into(sound,
                 render_tone({.wave = Wave::Triangle,
                              .hz = hz,
                              .end_hz = last ? hz * 0.94 : 0,
                              .seconds = last ? 0.7 : 0.22,
                              .envelope = {0.01, 0.2, 0.6f, last ? 0.45 : 0.1},
                              .vibrato_hz = last ? 4.5 : 0.0,
                              .vibrato_cents = last ? 12.0 : 0.0}),
                 i * 0.26);
        // An octave below, with the same timing and envelope but no glide or vibrato, so on the
        // last note this voice holds its pitch while the upper one sinks away from it.
        mix_into(sound,
                 render_tone({.wave = Wave::Sine,
                              .hz = hz / 2,
                              .seconds = last ? 0.7 : 0.22,
                              .envelope = {0.01, 0.2, 0.6f, last ? 0.45 : 0.1},
                              .gain = 0.4f}),
                 i * 0.26);
    }
    return finish(sound);
}

// A coin: B5 flicks up to E6, with a little shimmer on top.
Buffer jewel() {
    Buffer sound;
    mix_into(sound,
             render_tone({.wave = Wave::Square,
                          .hz = midi_to_hz(83),
                          .seconds = 0.05,
                          .envelope = {0.002, 0.05, 0.6f, 0.01},
                          .gain = 0.5f,
                          .cutoff_hz = 4000}),
             0);
    // Starts 5 ms after the first note's 50 ms are up, so the pitch flicks upwards instead of
    // sounding as a chord.
    mix_into(sound,
             render_tone({.wave = Wave::Square,
                          .hz = midi_to_hz(88),
                          .seconds = 0.05,
                          .envelope = pluck(0.22, 0.1),
                          .gain = 0.5f,
                          .cutoff_hz = 4000}),
             0.055);
    mix_into(sound,
             render_bell({.hz = midi_to_hz(100),
                          .seconds = 0.25,
                          .ratio = 1.5,
                          .index = 1.0,
                          .time_constant = 0.07,
                          .gain = 0.2f}),
             0.055);
    return finish(sound);
}

// The score counting up: a roll of quick ticks that climbs, ending on a ding.
Buffer result_score() {
    Buffer sound;
    const int ticks = 14;
    for (int i = 0; i < ticks; ++i) {
        // Each tick climbs 12 / 14 of a semitone, from 76 to about 87.1, so the next step would be
        // 88, the note of the ding below. The 12.0 keeps the division in floating point; with
        // integers the climb would move in whole semitones and repeat a note.
        const double hz = midi_to_hz(76 + i * 12.0 / ticks);
        mix_into(sound,
                 render_tone({.wave = Wave::Triangle,
                              .hz = hz,
                              .seconds = 0.015,
                              .envelope = pluck(0.03, 0.02),
                              .gain = 0.6f}),
                 i * 0.065);
    }
    // Falls at 14 * 0.065 = 0.91 s, where a fifteenth tick would have been.
    mix_into(sound,
             render_bell({.hz = midi_to_hz(88),
                          .seconds = 0.3,
                          .ratio = 2.0,
                          .index = 1.2,
                          .time_constant = 0.1}),
             ticks * 0.065);
    return finish(sound);
}

// The low thump and short knock of a stamp.
void stamp(Buffer& sound, double at) {
    // Mixes into the caller's buffer without finishing it: the caller adds its own voices and then
    // calls finish() once, so that the whole sound is levelled together.
    mix_into(sound,
             render_tone({.wave = Wave::Sine,
                          .hz = 190,
                          .end_hz = 48,
                          .seconds = 0.16,
                          .envelope = pluck(0.2, 0.06)}),
             at);
    mix_into(
        sound,
        render_noise(
            {.seconds = 0.05, .centre_hz = 900, .q = 0.9, .time_constant = 0.012, .gain = 0.6f}),
        at);
}

// A rank stamped: thump, then a bright A major chord.
Buffer result_rank() {
    Buffer sound;
    stamp(sound, 0);
    for (double note : {69.0, 73.0, 76.0})
        mix_into(sound,
                 render_tone({.wave = Wave::Triangle,
                              .hz = midi_to_hz(note),
                              .seconds = 0.2,
                              .envelope = pluck(0.35, 0.2),
                              .gain = 0.45f}),
                 0.03);
    return finish(sound);
}

// Rank S: the stamp, then a bell fanfare up two octaves over a shining, sustained chord.
Buffer result_rank_s() {
    Buffer sound;
    stamp(sound, 0);
    const double fanfare[] = {72, 76, 79, 84, 88};
    // These bells start between 0.04 and 0.36 s and climb from 72 to 88. The single bell at the
    // end, note 96 at 0.45 s, completes the two octaves.
    for (int i = 0; i < 5; ++i)
        mix_into(sound,
                 render_bell({.hz = midi_to_hz(fanfare[i]),
                              .seconds = 0.6,
                              .ratio = 2.0,
                              .index = 1.8,
                              .time_constant = 0.18,
                              .gain = 0.7f}),
                 0.04 + i * 0.08);
    for (double note : {60.0, 64.0, 67.0, 72.0})
        mix_into(sound,
                 render_tone({.wave = Wave::Saw,
                              .hz = midi_to_hz(note),
                              .seconds = 0.8,
                              .envelope = {0.06, 0.3, 0.55f, 0.5},
                              .gain = 0.22f,
                              .vibrato_hz = 5,
                              .vibrato_cents = 10,
                              .cutoff_hz = 2800}),
                 0.4);
    mix_into(sound,
             render_bell({.hz = midi_to_hz(96),
                          .seconds = 0.9,
                          .ratio = 3.0,
                          .index = 1.0,
                          .time_constant = 0.3,
                          .gain = 0.25f}),
             0.45);
    return finish(sound);
}

// A woodblock tick: short, high and dry, so its onset is easy to hear against.
Buffer metronome() {
    Buffer sound;
    // The attack is 0.8 ms against the 3 ms of pluck(), which keeps the onset sharp. Both voices
    // start at 0, so the tick sits at the very beginning of the file.
    mix_into(sound,
             render_tone({.wave = Wave::Sine,
                          .hz = 1760,
                          .seconds = 0.005,
                          .envelope = {0.0008, 0.02, 0.0f, 0.055}}),
             0);
    mix_into(sound,
             render_tone({.wave = Wave::Sine,
                          .hz = 2640,
                          .seconds = 0.003,
                          .envelope = {0.0008, 0.012, 0.0f, 0.02},
                          .gain = 0.4f}),
             0);
    return finish(sound);
}

// The names become file names, so renaming an entry renames its output. Keep the array size in
// step with the list: too many entries do not compile, while too few leave empty ones at the end
// whose render function is null.
constexpr std::array<EffectSound, 10> kEffects = {{
    {"sfx_button", button},
    {"sfx_play_button", play_button},
    {"sfx_play_unlock", play_unlock},
    {"sfx_start", start},
    {"sfx_gameover", gameover},
    {"sfx_jewel", jewel},
    {"sfx_result_score", result_score},
    {"sfx_result_rank", result_rank},
    {"sfx_result_rank_s", result_rank_s},
    {"metronome", metronome},
}};

} // namespace

std::span<const EffectSound> effect_sounds() {
    return kEffects;
}

platform::Status write_effect_sounds(const std::filesystem::path& folder) {
    // With an error code, create_directories() reports failure through `ec` instead of throwing a
    // filesystem error. A folder that already exists is not an error.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return platform::make_error(folder.string(), "cannot create the folder: " + ec.message());
    for (const EffectSound& effect : kEffects) {
        const Buffer sound = effect.render();
        auto written = write_ogg_vorbis(folder / (std::string(effect.name) + ".ogg"), sound);
        // The first failure ends the run; files written before it stay in the folder.
        if (!written) return written.error();
    }
    return platform::Ok{};
}

} // namespace tapline::assetgen
