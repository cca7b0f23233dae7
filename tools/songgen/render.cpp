/*
 * Turns an Arrangement into one finished stereo buffer. render_song sizes the mix from the beat
 * grid, places drum sounds rendered once per song at their steps, then synthesises bass, pad and
 * lead note by note, converting steps to seconds and MIDI pitches to hertz. The add_ functions
 * layer a few tones per note and add them into the buffer they are given, so parts sum rather than
 * replace each other. The lead has a mono buffer of its own because it alone gets the echo.
 * Trimming, filtering, fading and normalising come last, once every part is in.
 */
#include "tools/songgen/render.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/synth/filter.h"
#include "tools/synth/voice.h"

namespace tapline::songgen {

using namespace synth;

namespace {

// ---- drums ----------------------------------------------------------------------------------

Buffer render_kick(DrumKit kit) {
    // Starts as an empty mono buffer: the first mix_into grows it to the length of its layer, and
    // later layers are summed on top. The snare, clap, crash and rim grow theirs the same way.
    Buffer sound;
    if (kit == DrumKit::Trap) { // a long, tuned boom
        mix_into(sound,
                 render_tone({.wave = Wave::Sine,
                              .hz = 110,
                              .end_hz = 42,
                              .seconds = 0.35,
                              .envelope = {0.002, 0.5, 0.45f, 0.25}}),
                 0);
    } else {
        // Any kit other than Trap and Soft gets the hard variant, 155 down to 47 Hz. Soft sweeps a
        // narrower range, 120 down to 55 Hz.
        const bool soft = kit == DrumKit::Soft;
        mix_into(sound,
                 render_tone({.wave = Wave::Sine,
                              .hz = soft ? 120.0 : 155.0,
                              .end_hz = soft ? 55.0 : 47.0,
                              .seconds = 0.12,
                              .envelope = {0.002, 0.3, 0.0f, 0.08}}),
                 0);
    }
    // A 20 ms burst on the same start adds the click that a low sine lacks. Soft keeps it at a
    // third of the level, 0.1 against 0.3.
    mix_into(sound,
             render_noise({.seconds = 0.02,
                           .centre_hz = 3000,
                           .q = 0.7,
                           .time_constant = 0.004,
                           .gain = kit == DrumKit::Soft ? 0.1f : 0.3f,
                           .seed = 11}),
             0);
    return sound;
}

Buffer render_snare() {
    Buffer sound;
    mix_into(sound,
             render_tone({.wave = Wave::Triangle,
                          .hz = 210,
                          .end_hz = 165,
                          .seconds = 0.05,
                          .envelope = {0.001, 0.08, 0.0f, 0.04},
                          .gain = 0.6f}),
             0);
    // Two noise bands sit over the pitched body. The 6500 Hz band has the shorter time constant,
    // 0.035 against 0.06, so the hit loses its brightness before its middle.
    mix_into(sound,
             render_noise({.seconds = 0.25,
                           .centre_hz = 2400,
                           .q = 0.6,
                           .time_constant = 0.06,
                           .gain = 1.0f,
                           .seed = 21}),
             0);
    mix_into(sound,
             render_noise({.seconds = 0.15,
                           .centre_hz = 6500,
                           .q = 0.7,
                           .time_constant = 0.035,
                           .gain = 0.4f,
                           .seed = 22}),
             0);
    return sound;
}

Buffer render_clap() {
    Buffer sound;
    // Three short bursts start at 0, 11 and 22 ms, like several hands not quite together. Each
    // lasts 30 ms, so they overlap, and each has its own seed (31, 32, 33) so that they do not
    // share one noise pattern.
    for (int i = 0; i < 3; ++i)
        mix_into(sound,
                 render_noise({.seconds = 0.03,
                               .centre_hz = 1400,
                               .q = 1.0,
                               .time_constant = 0.007,
                               .gain = 0.8f,
                               .seed = 31u + static_cast<std::uint32_t>(i)}),
                 i * 0.011);
    // The longer tail enters at 30 ms, just as the first burst ends, and brings the whole clap to
    // 0.25 s.
    mix_into(sound,
             render_noise({.seconds = 0.22,
                           .centre_hz = 1300,
                           .q = 0.9,
                           .time_constant = 0.055,
                           .gain = 0.7f,
                           .seed = 35}),
             0.03);
    return sound;
}

Buffer render_hat(double time_constant, double seconds, std::uint32_t seed) {
    Buffer sound = render_noise({.seconds = seconds,
                                 .centre_hz = 9000,
                                 .q = 0.9,
                                 .time_constant = time_constant,
                                 .seed = seed});
    // Takes out what the band around 9000 Hz still lets through below 5000 Hz, which keeps the
    // hats clear of the snare and the lead.
    Biquad::high_pass(5000).apply(sound);
    return sound;
}

Buffer render_crash() {
    Buffer sound;
    mix_into(sound,
             render_noise(
                 {.seconds = 1.8, .centre_hz = 6000, .q = 0.5, .time_constant = 0.5, .seed = 51}),
             0);
    // The brighter layer is shorter, 1.2 s against 1.8 s, so the end of the crash is the darker
    // layer alone.
    mix_into(sound,
             render_noise({.seconds = 1.2,
                           .centre_hz = 11000,
                           .q = 0.6,
                           .time_constant = 0.3,
                           .gain = 0.6f,
                           .seed = 52}),
             0);
    // Brings the last frame to exactly zero, whatever level the noise still has at 1.8 s, so the
    // sound does not end in a click.
    fade_out(sound, 0.05);
    return sound;
}

Buffer render_rim() {
    Buffer sound;
    mix_into(sound,
             render_tone({.wave = Wave::Sine,
                          .hz = 1700,
                          .seconds = 0.004,
                          .envelope = {0.0005, 0.03, 0.0f, 0.02}}),
             0);
    // 1700 Hz over 820 Hz is a ratio of about 2.07, close to an octave but not on it, which makes
    // the pair sound like struck wood rather than a note.
    mix_into(sound,
             render_tone({.wave = Wave::Triangle,
                          .hz = 820,
                          .seconds = 0.01,
                          .envelope = {0.0005, 0.04, 0.0f, 0.03},
                          .gain = 0.6f}),
             0);
    mix_into(sound,
             render_noise({.seconds = 0.03,
                           .centre_hz = 2500,
                           .q = 1.2,
                           .time_constant = 0.005,
                           .gain = 0.4f,
                           .seed = 61}),
             0);
    return sound;
}

// One drum, rendered in mono, with its place in the mix. The gain is multiplied by the velocity of
// each hit; the pan is the same for every hit.
struct DrumVoice {
    Buffer sound;
    float gain;
    float pan;
};

std::array<DrumVoice, kDrumCount> drum_kit(DrumKit kit) {
    const bool soft = kit == DrumKit::Soft;
    // The position in this list is the drum's number: render_song indexes it with the value of
    // hit.drum, so the order here must follow the Drum enum. Swapping two rows would play the
    // wrong sound without any error.
    return {{
        {render_kick(kit), kit == DrumKit::Trap ? 0.8f : 0.9f, 0.0f},
        {render_snare(), 0.5f, 0.05f},
        {render_clap(), 0.35f, -0.1f},
        {render_hat(soft ? 0.02 : 0.012, 0.08, 41), soft ? 0.13f : 0.17f, 0.3f},
        {render_hat(0.09, 0.4, 42), 0.14f, 0.35f},
        {render_crash(), 0.2f, -0.3f},
        {render_rim(), 0.3f, 0.15f},
    }};
}

// ---- pitched voices -------------------------------------------------------------------------

void add_bass(Buffer& out, BassStyle style, double hz, double at, double seconds, float velocity) {
    // The base level for velocity 1 is 0.45, and each style scales it further. The Sub overtone,
    // for example, enters at 0.45 * 0.25 = 0.1125. No pan is passed, so the bass stays in the
    // centre.
    const float g = 0.45f * velocity;
    switch (style) {
    case BassStyle::Sub:
        mix_into(out,
                 render_tone({.wave = Wave::Sine,
                              .hz = hz,
                              .seconds = seconds,
                              .envelope = {0.005, 0.2, 0.8f, 0.08}}),
                 at, g);
        // A little second harmonic, so the line carries on small speakers too.
        mix_into(out,
                 render_tone({.wave = Wave::Triangle,
                              .hz = hz * 2,
                              .seconds = seconds,
                              .envelope = {0.005, 0.15, 0.5f, 0.06},
                              .cutoff_hz = 900}),
                 at, g * 0.25f);
        break;
    case BassStyle::Pluck:
        mix_into(out,
                 render_tone({.wave = Wave::Saw,
                              .hz = hz,
                              .seconds = seconds,
                              .envelope = {0.003, 0.2, 0.35f, 0.06},
                              .cutoff_hz = 800}),
                 at, g * 1.1f);
        break;
    case BassStyle::Square:
        mix_into(out,
                 render_tone({.wave = Wave::Square,
                              .hz = hz,
                              .seconds = seconds,
                              .envelope = {0.003, 0.12, 0.6f, 0.05},
                              .cutoff_hz = 1000}),
                 at, g * 0.7f);
        break;
    case BassStyle::Saw:
        mix_into(out,
                 render_tone({.wave = Wave::Saw,
                              .hz = hz,
                              .seconds = seconds,
                              .envelope = {0.005, 0.15, 0.7f, 0.06},
                              .cutoff_hz = 1300}),
                 at, g * 0.75f);
        break;
    case BassStyle::None:
        break;
    }
}

void add_pad(Buffer& out, PadStyle style, double hz, double at, double seconds, float velocity,
             float pan) {
    const float g = 0.1f * velocity;
    switch (style) {
    case PadStyle::Warm:
        // Two saws 8 cents either side of the note beat slowly against each other: at 220 Hz they
        // are about 218.99 and 221.02 Hz, some 2 beats a second. The same offset spreads them by
        // 0.4 to each side, so a note panned to 0.35 gets copies at -0.05 and 0.75. The clamp
        // covers notes panned further out.
        for (double cents : {-8.0, 8.0})
            mix_into(out,
                     render_tone({.wave = Wave::Saw,
                                  .hz = hz * std::pow(2.0, cents / 1200),
                                  .seconds = seconds,
                                  .envelope = {0.25, 0.6, 0.7f, 0.6},
                                  .cutoff_hz = 1500}),
                     at, g, std::clamp(pan + static_cast<float>(cents) / 20, -1.0f, 1.0f));
        break;
    case PadStyle::Glass:
        mix_into(out,
                 render_tone({.wave = Wave::Triangle,
                              .hz = hz,
                              .seconds = seconds,
                              .envelope = {0.15, 0.8, 0.6f, 0.6}}),
                 at, g * 1.6f, pan);
        // The octave overtone goes to the mirrored side, so a note at pan 0.35 has its overtone at
        // -0.35. A centred note keeps both in the middle.
        mix_into(out,
                 render_tone({.wave = Wave::Sine,
                              .hz = hz * 2,
                              .seconds = seconds,
                              .envelope = {0.2, 0.8, 0.5f, 0.6}}),
                 at, g * 0.5f, -pan);
        break;
    case PadStyle::Organ:
        mix_into(out,
                 render_tone({.wave = Wave::Square,
                              .hz = hz,
                              .seconds = seconds,
                              .envelope = {0.03, 0.1, 0.85f, 0.2},
                              .cutoff_hz = 1100}),
                 at, g * 0.9f, pan);
        // A sine one octave below fills in under the filtered square, on the same side and with
        // the same envelope, so the two are heard as one tone.
        mix_into(out,
                 render_tone({.wave = Wave::Sine,
                              .hz = hz / 2,
                              .seconds = seconds,
                              .envelope = {0.03, 0.1, 0.85f, 0.2}}),
                 at, g * 0.5f, pan);
        break;
    case PadStyle::None:
        break;
    }
}

void add_lead(Buffer& mono, LeadStyle style, double hz, double at, double seconds, float velocity) {
    // Shared by all styles, as in the bass. The layers are summed into one channel here; their
    // place in stereo is decided later by ping_pong.
    const float g = 0.32f * velocity;
    switch (style) {
    case LeadStyle::Bell:
        // The bell rings beyond the written note: a 0.5 s note gets 1.1 s of sound and a time
        // constant of 0.4. Both are capped, at 2.5 s and 0.9, so long notes do not pile up over
        // the ones that follow.
        mix_into(mono,
                 render_bell({.hz = hz,
                              .seconds = std::min(seconds + 0.6, 2.5),
                              .ratio = 2.0,
                              .index = 1.8,
                              .time_constant = std::clamp(0.25 + seconds * 0.3, 0.25, 0.9)}),
                 at, g);
        // A quiet sine at the written pitch and length keeps the melody note clear under the
        // bell's overtones.
        mix_into(mono,
                 render_tone({.wave = Wave::Sine,
                              .hz = hz,
                              .seconds = seconds,
                              .envelope = {0.005, 0.3, 0.35f, 0.25}}),
                 at, g * 0.35f);
        break;
    case LeadStyle::Square:
        mix_into(mono,
                 render_tone({.wave = Wave::Square,
                              .hz = hz,
                              .seconds = seconds,
                              .envelope = {0.005, 0.12, 0.65f, 0.1},
                              .vibrato_hz = 5.5,
                              .vibrato_cents = 7,
                              .cutoff_hz = 3200}),
                 at, g * 0.6f);
        mix_into(mono,
                 render_tone({.wave = Wave::Sine,
                              .hz = hz / 2,
                              .seconds = seconds,
                              .envelope = {0.005, 0.12, 0.65f, 0.1}}),
                 at, g * 0.25f);
        break;
    case LeadStyle::Saw:
        // Both detuned copies land in the same mono buffer, so the 12 cents between them are heard
        // as movement within the tone, not as stereo width. Each gets 0.45 of the level because
        // the two add up.
        for (double cents : {-6.0, 6.0})
            mix_into(mono,
                     render_tone({.wave = Wave::Saw,
                                  .hz = hz * std::pow(2.0, cents / 1200),
                                  .seconds = seconds,
                                  .envelope = {0.01, 0.2, 0.7f, 0.15},
                                  .vibrato_hz = 5,
                                  .vibrato_cents = 8,
                                  .cutoff_hz = 2600}),
                     at, g * 0.45f);
        break;
    case LeadStyle::Flute:
        mix_into(mono,
                 render_tone({.wave = Wave::Triangle,
                              .hz = hz,
                              .seconds = seconds,
                              .envelope = {0.015, 0.2, 0.75f, 0.12},
                              .vibrato_hz = 5,
                              .vibrato_cents = 12,
                              .cutoff_hz = 3500}),
                 at, g);
        mix_into(mono,
                 render_tone({.wave = Wave::Sine,
                              .hz = hz * 2,
                              .seconds = seconds,
                              .envelope = {0.02, 0.2, 0.7f, 0.12}}),
                 at, g * 0.15f);
        // A 60 ms puff of noise at the start stands for the breath. It has a fixed length, so it
        // does not stretch with the note.
        mix_into(mono,
                 render_noise({.seconds = 0.06,
                               .centre_hz = 2200,
                               .q = 0.8,
                               .time_constant = 0.02,
                               .gain = 0.3f,
                               .seed = 71}),
                 at, g);
        break;
    case LeadStyle::None:
        break;
    }
}

// The dry lead in the middle, its echoes bouncing left and right, each a little darker.
Buffer ping_pong(const Buffer& mono, double delay_seconds, float feedback, float wet) {
    const std::size_t delay = to_frames(delay_seconds, mono.sample_rate);
    // Room for eight more delays after the input ends. Echo n has passed the feedback n - 1 times,
    // so with a feedback of 0.35 the eighth is down to 0.35^7, about 0.0006, before the filters
    // take more.
    const std::size_t frames = mono.frames() + delay * 8;
    Buffer out =
        Buffer::silence(static_cast<double>(frames) / mono.sample_rate, 2, mono.sample_rate);
    std::vector<float> left(frames, 0), right(frames, 0);
    // Each side needs its own filter because process carries state from one sample to the next.
    // The copy is made before either has run, so both start alike.
    Biquad tone_left = Biquad::low_pass(3000, 0.7071, mono.sample_rate);
    Biquad tone_right = tone_left;
    for (std::size_t f = 0; f < frames; ++f) {
        const float dry = f < mono.frames() ? mono.samples[f] : 0;
        // Also keeps f - delay from wrapping around, as both are unsigned.
        if (f >= delay) {
            const float in = f - delay < mono.frames() ? mono.samples[f - delay] : 0;
            // The input enters on the left only, and each side feeds the other one delay later:
            // left at 1 delay with gain 1, right at 2 with 0.35, left at 3 with 0.1225. Each
            // crossing passes a low-pass again, which is what darkens the repeats. The wet level
            // is applied only at the output, so it does not change how fast the echoes die away.
            left[f] = tone_left.process(in + feedback * right[f - delay]);
            right[f] = tone_right.process(feedback * left[f - delay]);
        }
        // 0.7071 on both sides is the gain mix_into gives a mono source at pan 0, so the dry lead
        // is as loud as if it had been mixed in directly.
        out.at(f, 0) = dry * 0.7071f + wet * left[f];
        out.at(f, 1) = dry * 0.7071f + wet * right[f];
    }
    return out;
}

double seconds_between(const BeatGrid& grid, int step, int length) {
    // Takes the difference of two grid times instead of multiplying a step length, so a note ends
    // where the grid puts its last step even if steps are not evenly spaced.
    return grid.time_of(step + length) - grid.time_of(step);
}

} // namespace

Buffer render_song(const Arrangement& arrangement) {
    const BeatGrid& grid = arrangement.grid;
    const Instruments& instruments = arrangement.instruments;
    const double total = grid.time_of(arrangement.total_steps()) + kTailSeconds;
    Buffer mix = Buffer::silence(total, 2);

    // Checked here because drum_kit has no silent case: None would get the hard kick and the full
    // set.
    if (instruments.drums != DrumKit::None) {
        const auto kit = drum_kit(instruments.drums);
        for (const DrumHit& hit : arrangement.drums) {
            const DrumVoice& voice = kit[static_cast<std::size_t>(hit.drum)];
            mix_into(mix, voice.sound, grid.time_of(hit.step), voice.gain * hit.velocity,
                     voice.pan);
        }
    }
    // The note is held for 92% of its written length, so 0.5 s becomes 0.46 s and repeated notes
    // stay separate. The pad uses 97% to sound nearly joined, the lead 90%.
    for (const Note& note : arrangement.bass)
        add_bass(mix, instruments.bass, midi_to_hz(note.pitch), grid.time_of(note.step),
                 seconds_between(grid, note.step, note.length) * 0.92, note.velocity);
    for (std::size_t i = 0; i < arrangement.pad.size(); ++i) {
        const Note& note = arrangement.pad[i];
        // Successive pad notes go left, centre, right (-0.35, 0, 0.35) by their position in the
        // list, so reordering the notes moves them in stereo. The index is made an int before the
        // subtraction, as an unsigned 0 - 1 would wrap around.
        const float pan = static_cast<float>(static_cast<int>(i % 3) - 1) * 0.35f;
        add_pad(mix, instruments.pad, midi_to_hz(note.pitch), grid.time_of(note.step),
                seconds_between(grid, note.step, note.length) * 0.97, note.velocity, pan);
    }
    if (!arrangement.lead.empty()) {
        Buffer lead = Buffer::silence(total, 1);
        for (const Note& note : arrangement.lead)
            add_lead(lead, instruments.lead, midi_to_hz(note.pitch), grid.time_of(note.step),
                     seconds_between(grid, note.step, note.length) * 0.9, note.velocity);
        // The echo falls three grid steps behind, so with steps of 0.125 s it repeats every 0.375
        // s. The result is already stereo and is added channel by channel, without panning.
        mix_into(mix, ping_pong(lead, grid.step_seconds() * 3, 0.35f, 0.3f), 0);
    }

    mix.samples.resize(to_frames(total) * 2, 0); // the echo may ring past the end
    Biquad::high_pass(25).apply(mix);
    // Has to follow the resize, or the cut would fall after the fade and could click. At 1.5 s it
    // fits in the 2.5 s tail and starts 1 s after the last step, so the music itself keeps its
    // level.
    fade_out(mix, 1.5);
    // Stays last because the filter and the fade both change the peak.
    normalize(mix, kSongPeak);
    return mix;
}

} // namespace tapline::songgen
