/*
 * Mixes clips into interleaved float output on the thread that pulls sound. Each render() first
 * hands back clips still held by ended voices, then splits the pull at the frames where queued
 * commands fall due: apply() changes the voices and add() mixes them up to the next command. A
 * voice goes from Free to Sounding to Retired, and is Free again once the return queue has taken
 * its clip. Voices and window belong to the rendering thread, while the counters are atomics so
 * that stats() can be read elsewhere.
 */
#include "audio_renderer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace platform {

namespace {

// One clip channel's value for an output channel, from the frame's samples.
float channel_value(const float* frame, int channels, int out_channel, int out_channels) {
    if (channels == 1) return frame[0];
    // Averaging keeps the level in range: 0.8 and 0.4 give 0.6.
    if (out_channels == 1) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += frame[c];
        return sum / static_cast<float>(channels);
    }
    // Beyond the clip's own channels the pattern repeats (rare: more than stereo out).
    return frame[out_channel < channels ? out_channel : out_channel % channels];
}

// Frames of a decoded window, enough for one piece of any clip resampled to any output rate.
constexpr std::size_t kWindowSamples = 8192 * 8;

} // namespace

// The window gets its full size here, so that add() need not allocate while rendering.
AudioRenderer::AudioRenderer(AudioCommandQueue& commands, AudioReturnQueue& returned)
    : m_commands(commands), m_returned(returned), m_window(kWindowSamples) {}

AudioRenderer::~AudioRenderer() {
    reset_now();
}

// Bypasses the return queue: overwriting a voice drops its clip reference on the calling thread.
// The stream is released first because the overwrite forgets the pointer.
void AudioRenderer::reset_now() {
    for (Voice& voice : m_voices) {
        if (voice.stream) voice.stream->release();
        voice = Voice{};
    }
}

AudioRenderStats AudioRenderer::stats() const {
    AudioRenderStats s;
    s.pulls = m_pulls.load(std::memory_order_relaxed);
    s.frames = m_frames.load(std::memory_order_relaxed);
    s.late_commands = m_late.load(std::memory_order_relaxed);
    s.max_late_ms = m_max_late.load(std::memory_order_relaxed) * 1000.0;
    s.underrun_frames = m_underruns.load(std::memory_order_relaxed);
    s.dropped_voices = m_dropped.load(std::memory_order_relaxed);
    return s;
}

std::size_t AudioRenderer::voices_in_use() const {
    return static_cast<std::size_t>(std::count_if(
        m_voices.begin(), m_voices.end(), [](auto& v) { return v.state != Voice::State::Free; }));
}

AudioRenderer::Voice* AudioRenderer::free_voice() {
    for (Voice& voice : m_voices)
        if (voice.state == Voice::State::Free) return &voice;
    m_dropped.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
}

// At most one voice per channel matches, because a Play clears the old voice's main flag before it
// sets up the new one.
AudioRenderer::Voice* AudioRenderer::main_voice(std::uint32_t channel) {
    for (Voice& voice : m_voices)
        if (voice.state == Voice::State::Sounding && voice.main && voice.channel == channel)
            return &voice;
    return nullptr;
}

// Clearing main at once lets a new main sound start while this one is still heard. The step leads
// down from the current fade, so a voice cut during its fade-in does not jump. At 48000 Hz it is
// -1/96, or 96 frames from full level.
void AudioRenderer::fade_out(Voice& voice, int rate) {
    voice.main = false;
    voice.stopping = true;
    voice.fade_step = -static_cast<float>(1.0 / (kFadeSeconds * rate));
}

// The stream goes back at once, though the clip may have to wait. Remaining fields keep old values
// until apply() resets the voice for its next sound.
void AudioRenderer::end(Voice& voice) {
    if (voice.stream) voice.stream->release();
    voice.stream = nullptr;
    voice.main = false;
    // The clip is freed on the main thread; until there is room to send it, the voice stays
    // taken and silent.
    voice.state = Voice::State::Retired;
    if (m_returned.push(std::move(voice.clip))) voice.state = Voice::State::Free;
}

// Stops at the first refusal, since a full queue would refuse the rest too; the next render()
// tries again.
void AudioRenderer::return_clips() {
    for (Voice& voice : m_voices) {
        if (voice.state != Voice::State::Retired) continue;
        if (!m_returned.push(std::move(voice.clip))) return;
        voice.state = Voice::State::Free;
    }
}

void AudioRenderer::apply(AudioCommand& command, double late, int rate) {
    using Op = AudioCommand::Op;
    switch (command.op) {
    case Op::None:
        break;
    case Op::Play:
    case Op::OneShot: {
        const bool main = command.op == Op::Play;
        // The old sound fades in its own voice while the new one starts in another, so a
        // replacement briefly needs two.
        if (main)
            if (Voice* old = main_voice(command.channel)) fade_out(*old, rate);
        // A command without a clip does not ask for a voice, so it is not counted as dropped.
        Voice* voice = command.clip ? free_voice() : nullptr;
        if (!voice) {
            // No voice will own this slot, so it has to be given back here.
            if (command.stream) command.stream->release();
            break;
        }
        const AudioClip& clip = *command.clip;
        *voice = Voice{};
        voice->state = Voice::State::Sounding;
        voice->main = main;
        voice->channel = command.channel;
        voice->stream = command.stream;
        voice->loop = main ? command.loop : Loop::Off;
        voice->channel_volume = command.volume;
        voice->own_volume = main ? 1.0f : command.one_shot_volume;
        // A late main sound catches up with the game's clock; a late one-shot plays whole.
        voice->position = command.position + (main ? late * clip.sample_rate() : 0.0);
        // A start inside the clip ramps up from silence. The command's own position decides, so a
        // sound started from 0 keeps its attack even when lateness moved it on.
        if (command.position > 0) {
            voice->fade = 0;
            voice->fade_step = static_cast<float>(1.0 / (kFadeSeconds * rate));
        }
        voice->clip = std::move(command.clip);
        if (voice->stream)
            voice->stream->consume_until(static_cast<std::uint64_t>(voice->position));
        // A sound so late that it is already over ends before it is mixed; a looping one may start
        // past the clip's length.
        if (voice->loop == Loop::Off && voice->position >= static_cast<double>(clip.frame_count()))
            end(*voice);
        break;
    }
    case Op::StopMain:
        if (Voice* voice = main_voice(command.channel)) fade_out(*voice, rate);
        break;
    case Op::StopAll:
        for (Voice& voice : m_voices)
            if (voice.state == Voice::State::Sounding && voice.channel == command.channel &&
                !voice.stopping)
                fade_out(voice, rate);
        break;
    case Op::Volume:
        for (Voice& voice : m_voices)
            if (voice.state == Voice::State::Sounding && voice.channel == command.channel)
                voice.channel_volume = command.volume;
        break;
    case Op::SetLoop:
        if (Voice* voice = main_voice(command.channel)) voice->loop = command.loop;
        break;
    case Op::Reset:
        for (Voice& voice : m_voices)
            if (voice.state == Voice::State::Sounding) end(voice);
        break;
    }
}

// Steps a fractional position through the clip and blends the two frames around it. Decoded clips
// are read in place, encoded ones through m_window in pieces. Samples are added to the output, so
// the caller clears it first. Once end() has run the clip may be gone, so both calls to it are
// followed by a return.
void AudioRenderer::add(Voice& voice, float* out, std::size_t frames, int channels, int rate,
                        double speed, float master_volume) {
    const AudioClip& clip = *voice.clip;
    const std::uint64_t length = clip.frame_count();
    const double end_position = static_cast<double>(length);
    const bool loop = voice.loop == Loop::On;
    const int clip_channels = clip.channels();
    const auto cc = static_cast<std::size_t>(clip_channels);
    // Clip frames per output frame: 44100 Hz played at 48000 Hz and speed 1 gives 0.91875.
    const double step = speed * clip.sample_rate() / rate;
    const float gain = master_volume * voice.channel_volume * voice.own_volume;
    const float* pcm = voice.stream ? nullptr : clip.samples().data();
    const std::size_t window_frames = m_window.size() / cc;

    std::size_t i = 0;
    while (i < frames) {
        // A piece whose source frames fit the window (the whole request for decoded clips).
        std::size_t piece = frames - i;
        std::uint64_t first = 0;
        std::size_t count = 0;
        if (voice.stream) {
            // Three frames are kept spare for the blend's neighbour and rounding. The lower bound
            // on step prevents a division by zero, and a piece of at least one frame keeps the
            // loop moving.
            const auto fit = static_cast<std::size_t>(static_cast<double>(window_frames - 3) /
                                                      std::max(step, 1e-9));
            piece = std::clamp<std::size_t>(fit, 1, piece);
            first = static_cast<std::uint64_t>(voice.position);
            // From position 10.5 with step 1 and a piece of 4 this is 14 - 10 + 2 = 6, frames 10
            // to 15; the last blend, at 13.5, needs 13 and 14.
            count =
                std::min(window_frames, static_cast<std::size_t>(voice.position + piece * step) -
                                            static_cast<std::size_t>(first) + 2);
            const std::size_t have = voice.stream->read(first, count, m_window.data());
            // Frames past the end of a clip that does not loop are not missed: length 1000, first
            // 998 and count 6 want only 2.
            std::size_t wanted = count;
            if (!loop)
                wanted = static_cast<std::size_t>(
                    std::min<std::uint64_t>(count, length > first ? length - first : 0));
            if (have < wanted) m_underruns.fetch_add(wanted - have, std::memory_order_relaxed);
        }
        for (std::size_t n = 0; n < piece; ++n) {
            if (!loop && voice.position >= end_position) {
                end(voice);
                return;
            }
            const auto at = static_cast<std::uint64_t>(voice.position);
            const auto frac = static_cast<float>(voice.position - static_cast<double>(at));
            const float* a;
            const float* b;
            if (pcm) {
                // The position is unwrapped, so a loop takes the remainder. The last frame blends
                // into the first when looping, otherwise into itself.
                std::uint64_t i0 = loop ? at % length : at;
                std::uint64_t i1 = i0 + 1;
                if (i1 >= length) i1 = loop ? 0 : length - 1;
                a = pcm + i0 * cc;
                b = pcm + i1 * cc;
            } else {
                const auto k = static_cast<std::size_t>(at - first);
                a = m_window.data() + k * cc;
                b = (!loop && at + 1 >= length) ? a : a + cc;
            }
            // The step comes before the level is taken, so a fade-in is already above 0 on its
            // first frame, and a fade-out that reaches 0 ends the voice without mixing that frame.
            if (voice.fade_step != 0) {
                voice.fade += voice.fade_step;
                if (voice.fade >= 1) {
                    voice.fade = 1;
                    voice.fade_step = 0;
                } else if (voice.fade <= 0) {
                    end(voice);
                    return;
                }
            }
            float* frame = out + (i + n) * static_cast<std::size_t>(channels);
            const float level = gain * voice.fade;
            for (int c = 0; c < channels; ++c) {
                const float va = channel_value(a, clip_channels, c, channels);
                const float vb = channel_value(b, clip_channels, c, channels);
                frame[c] += level * (va + (vb - va) * frac);
            }
            voice.position += step;
        }
        if (voice.stream) voice.stream->consume_until(static_cast<std::uint64_t>(voice.position));
        i += piece;
    }
}

void AudioRenderer::render(float* out, std::size_t frames, int channels, int rate,
                           const Timing& timing, float master_volume) {
    assert(channels > 0 && rate > 0);
    m_pulls.fetch_add(1, std::memory_order_relaxed);
    m_frames.fetch_add(frames, std::memory_order_relaxed);
    // Comes before the commands, so that voices freed here can be used by them.
    return_clips();
    const auto out_channels = static_cast<std::size_t>(channels);
    std::fill(out, out + frames * out_channels, 0.0f);
    const double seconds_per_frame = timing.speed / rate;

    std::size_t i = 0;
    while (i < frames) {
        // The commands due by frame i take effect there; the next one waits for its frame.
        std::size_t next = frames;
        while (AudioCommand* command = m_commands.front()) {
            double late = 0;
            if (timing.timed) {
                // With start 10, speed 1 and 48000 Hz, a command for 10.001 is due at frame 48.
                const double due = (command->time - timing.start) / seconds_per_frame;
                if (due > static_cast<double>(i)) {
                    // The small allowance absorbs rounding noise: 48.0000001 becomes frame 48, not
                    // 49.
                    const double at = std::ceil(due - 1e-6);
                    if (at > static_cast<double>(i)) {
                        // A command beyond this pull stays at the front of the queue, and those
                        // behind it wait as well.
                        next = at >= static_cast<double>(frames) ? frames
                                                                 : static_cast<std::size_t>(at);
                        break;
                    }
                }
                late = timing.start + static_cast<double>(i) * seconds_per_frame - command->time;
                // Rounding up to a whole frame makes punctual commands up to about 0.02 ms late at
                // 48000 Hz, so only more than 0.5 ms is counted.
                if (late > 0.0005) {
                    m_late.fetch_add(1, std::memory_order_relaxed);
                    if (late > m_max_late.load(std::memory_order_relaxed))
                        m_max_late.store(late, std::memory_order_relaxed);
                }
            }
            // The allowance above can leave late just below zero, hence the max. The command is
            // used where it lies in the queue, so it is popped only afterwards.
            apply(*command, std::max(late, 0.0), rate);
            m_commands.pop_front();
        }
        for (Voice& voice : m_voices)
            if (voice.state == Voice::State::Sounding)
                add(voice, out + i * out_channels, next - i, channels, rate, timing.speed,
                    master_volume);
        i = next;
    }
    // Limiting waits for the full sum, so voices of opposite sign can still cancel out.
    for (std::size_t s = 0; s < frames * out_channels; ++s)
        out[s] = std::clamp(out[s], -1.0f, 1.0f);
}

} // namespace platform
