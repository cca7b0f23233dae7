/*
 * Keeps a record of each channel for the game and reports changes to the renderer as commands. An
 * operation updates its Channel first, then calls send(), which stamps the game time and queues
 * the command. after_time_advance() moves positions by game time alone, without asking the
 * renderer. As the records are complete in themselves, a command that finds no room can be
 * dropped: m_resend is set, and send_state() later rebuilds everything from them. Clips coming
 * back through m_returned are let go on the main thread.
 */
#include "audio_mixer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/threads.h"

namespace platform {

namespace {

// Whole frames of a clip of `rate` between two game times; rounding each end separately keeps
// the sum over many frames exact.
double frames_between(double then, double now, int rate) {
    // At 44100 Hz a step of 1/64 s is 689.0625 frames. Rounding each step alone would give 64 *
    // 689 = 44096 after one second; differences of rounded ends add up to 44100.
    return static_cast<double>(std::llround(now * rate) - std::llround(then * rate));
}

// Offline renders, and devices where there are no threads (the browser, whose device pulls on
// the main thread), decode as they pull instead of ahead on a worker.
bool decodes_as_it_pulls(Rendering rendering) {
    return rendering == Rendering::Offline || !kThreadsAvailable;
}

// Channel 0 serves commands that concern no single channel, such as Reset; ids from open_channel()
// start at 1.
AudioCommand command(AudioCommand::Op op, std::uint32_t channel = 0) {
    AudioCommand made;
    made.op = op;
    made.channel = channel;
    return made;
}

} // namespace

// m_last_time starts at the current game time, so the first step does not count time that passed
// before the mixer existed.
AudioMixer::AudioMixer(Engine& engine)
    : m_engine(engine), m_last_time(engine.time().time()),
      m_commands(std::make_unique<AudioCommandQueue>()),
      m_returned(std::make_unique<AudioReturnQueue>()),
      m_renderer(std::make_unique<AudioRenderer>(*m_commands, *m_returned)) {}

AudioMixer::~AudioMixer() {
    // Sources live in scenes, which the engine destroys before its modules.
    assert(m_channels.empty() && "an AudioSource outlived the engine's mixer");
    // Voices and streams go before the feeder that decodes them.
    m_renderer.reset();
    m_feeder.reset();
}

void AudioMixer::set_rendering(Rendering rendering) {
    if (rendering == m_rendering) return;
    // Nothing pulls now: this thread may empty both queues and the renderer.
    AudioCommand pending;
    // Commands still queued may hold streams, which are released while the feeder they came from
    // still exists.
    while (m_commands->pop(pending))
        if (pending.stream) pending.stream->release();
    m_renderer->reset_now();
    // Runs after reset_now(), so clips the renderer hands back while resetting are let go here
    // too.
    release_returned();
    // Set before send_state(), because send() and send_state() do nothing while m_rendering is
    // Off.
    m_rendering = rendering;
    const FeedMode mode = decodes_as_it_pulls(rendering) ? FeedMode::Inline : FeedMode::Worker;
    m_feeder.reset();
    if (rendering != Rendering::Off) {
        // A new feeder for each mode; with Off there is none, and commands are then built without
        // a stream.
        m_feeder = std::make_unique<StreamFeeder>(mode);
        send_state();
    }
}

void AudioMixer::set_master_volume(float volume) {
    // Atomic because the pulling thread reads it in each mix. Relaxed order is enough: no other
    // data depends on it.
    m_master_volume.store(std::clamp(volume, 0.0f, 1.0f), std::memory_order_relaxed);
}

float AudioMixer::master_volume() const {
    return m_master_volume.load(std::memory_order_relaxed);
}

void AudioMixer::mix(float* out, std::size_t frames, int channels, int sample_rate) {
    assert(channels > 0 && sample_rate > 0);
    if (m_rendering == Rendering::Off) {
        std::fill(out, out + frames * static_cast<std::size_t>(channels), 0.0f);
        return;
    }
    // Decoding comes before rendering, so the streams have frames ready for this pull.
    if (decodes_as_it_pulls(m_rendering)) m_feeder->fill_now();
    m_renderer->render(out, frames, channels, sample_rate, {}, master_volume());
}

void AudioMixer::mix_timed(float* out, std::size_t frames, int channels, int sample_rate,
                           double start, double speed) {
    assert(channels > 0 && sample_rate > 0);
    if (m_rendering == Rendering::Off) {
        std::fill(out, out + frames * static_cast<std::size_t>(channels), 0.0f);
        return;
    }
    if (decodes_as_it_pulls(m_rendering)) m_feeder->fill_now();
    m_renderer->render(out, frames, channels, sample_rate, {true, start, speed}, master_volume());
}

AudioRenderStats AudioMixer::render_stats() const {
    return m_renderer->stats();
}

std::size_t AudioMixer::streams_in_use() const {
    return m_feeder ? m_feeder->busy_slots() : 0;
}

void AudioMixer::send(AudioCommand command) {
    if (m_rendering == Rendering::Off) return;
    // Stamped here rather than by the callers, so a resent state carries the time of the resend,
    // matching the positions it holds.
    command.time = m_engine.time().time();
    // Kept aside because the command may be moved from by the time its stream has to be released.
    StreamSlot* stream = command.stream;
    // Once one command is lost, later ones are held back too, so the renderer gets no change that
    // builds on a missing one. They are not lost to the game, as the Channel was already updated.
    if (m_resend || !m_commands->push(std::move(command))) {
        // Nobody is pulling: this change never reaches the renderer, and the whole state goes
        // again as soon as there is room.
        if (stream) stream->release();
        m_resend = true;
    }
}

AudioCommand AudioMixer::play_command(ChannelId id, const Channel& channel) {
    AudioCommand play = command(AudioCommand::Op::Play, id);
    play.position = channel.position;
    play.volume = channel.volume;
    play.loop = channel.loop;
    play.clip = channel.clip;
    // Encoded clips need a stream that starts at the stored position, which lets resume() and
    // send_state() pick up in the middle of a clip. Without a feeder the stream is left unset.
    if (channel.clip && channel.clip->is_encoded() && m_feeder)
        play.stream = m_feeder->start(channel.clip, static_cast<std::uint64_t>(channel.position),
                                      channel.loop == Loop::On);
    return play;
}

AudioCommand AudioMixer::one_shot_command(ChannelId id, const Channel& channel,
                                          const OneShot& shot) {
    // Volume and one_shot_volume travel separately, so a later set_volume() can change the
    // channel's part alone. The clip must not be null.
    AudioCommand one_shot = command(AudioCommand::Op::OneShot, id);
    one_shot.position = shot.position;
    one_shot.volume = channel.volume;
    one_shot.one_shot_volume = shot.volume;
    one_shot.clip = shot.clip;
    if (shot.clip->is_encoded() && m_feeder)
        one_shot.stream =
            m_feeder->start(shot.clip, static_cast<std::uint64_t>(shot.position), false);
    return one_shot;
}

void AudioMixer::send_state() {
    if (m_rendering == Rendering::Off) return;
    // Room for a reset and two commands per channel and one-shot, else later.
    std::size_t needed = 1;
    // The two are Volume and Play. Three channels, one of them with two one-shots, need 1 + 2 + 2
    // + 4 = 9 places. Checking first avoids sending a Reset with only part of the state after it.
    for (const auto& [id, channel] : m_channels)
        needed += 2 + channel.one_shots.size();
    if (m_commands->free_space() < needed) {
        m_resend = true;
        return;
    }
    // Cleared before sending, since send() refuses commands while it is set.
    m_resend = false;
    // First in the queue, so what follows is not layered over sounds already playing.
    send(command(AudioCommand::Op::Reset));
    for (const auto& [id, channel] : m_channels) {
        // Sent for silent channels as well; only playing ones with a clip get a Play.
        AudioCommand volume = command(AudioCommand::Op::Volume, id);
        volume.volume = channel.volume;
        send(std::move(volume));
        if (channel.state == PlaybackState::Playing && channel.clip)
            send(play_command(id, channel));
        for (const OneShot& shot : channel.one_shots)
            send(one_shot_command(id, channel, shot));
    }
}

void AudioMixer::release_returned() {
    std::shared_ptr<const AudioClip> clip;
    while (m_returned->pop(clip))
        clip.reset();
}

AudioMixer::ChannelId AudioMixer::open_channel() {
    ChannelId id = m_next_id++;
    m_channels.emplace(id, Channel{});
    return id;
}

void AudioMixer::close_channel(ChannelId id) {
    // An unknown or already closed id is ignored here, whereas the other operations throw through
    // at().
    if (m_channels.erase(id) == 0) return;
    send(command(AudioCommand::Op::StopAll, id));
}

void AudioMixer::set_clip(ChannelId id, std::shared_ptr<const AudioClip> clip) {
    Channel& c = m_channels.at(id);
    // Read before the state is overwritten. Changing the clip stops the main sound but leaves
    // one-shots running.
    const bool sounding = c.state == PlaybackState::Playing;
    c.clip = std::move(clip);
    c.state = PlaybackState::Stopped;
    c.position = 0;
    if (sounding) send(command(AudioCommand::Op::StopMain, id));
}

void AudioMixer::set_loop(ChannelId id, Loop loop) {
    Channel& c = m_channels.at(id);
    if (c.loop == loop) return;
    c.loop = loop;
    // A stopped or paused channel needs no command: its next Play carries the loop setting.
    if (c.state != PlaybackState::Playing) return;
    AudioCommand change = command(AudioCommand::Op::SetLoop, id);
    change.loop = loop;
    send(std::move(change));
}

void AudioMixer::set_volume(ChannelId id, float volume) {
    Channel& c = m_channels.at(id);
    // Unlike set_loop(), this sends in any state, because one-shots may be sounding while the main
    // clip is not.
    if (c.volume == volume) return;
    c.volume = volume;
    AudioCommand change = command(AudioCommand::Op::Volume, id);
    change.volume = volume;
    send(std::move(change));
}

void AudioMixer::play(ChannelId id) {
    Channel& c = m_channels.at(id);
    // Without a clip the state stays as it was. With one, play() restarts from frame 0 even if
    // already playing or paused.
    if (!c.clip) return;
    c.state = PlaybackState::Playing;
    c.position = 0;
    send(play_command(id, c));
}

void AudioMixer::pause(ChannelId id) {
    Channel& c = m_channels.at(id);
    // The position is kept for resume(); one-shots play on.
    if (c.state != PlaybackState::Playing) return;
    c.state = PlaybackState::Paused;
    send(command(AudioCommand::Op::StopMain, id));
}

void AudioMixer::resume(ChannelId id) {
    Channel& c = m_channels.at(id);
    if (c.state != PlaybackState::Paused) return;
    c.state = PlaybackState::Playing;
    send(play_command(id, c));
}

void AudioMixer::stop(ChannelId id) {
    Channel& c = m_channels.at(id);
    // Checked before the one-shots are cleared. A paused channel without any has nothing to
    // silence, so no command goes out.
    const bool sounding = c.state == PlaybackState::Playing || !c.one_shots.empty();
    c.state = PlaybackState::Stopped;
    c.position = 0;
    c.one_shots.clear();
    if (sounding) send(command(AudioCommand::Op::StopAll, id));
}

void AudioMixer::play_one_shot(ChannelId id, std::shared_ptr<const AudioClip> clip, float volume) {
    Channel& c = m_channels.at(id);
    // Stored first, so a resend includes it even if this command is dropped.
    c.one_shots.push_back(OneShot{std::move(clip), 0, volume});
    send(one_shot_command(id, c, c.one_shots.back()));
}

std::size_t AudioMixer::active_voice_count() const {
    std::size_t count = 0;
    for (const auto& [id, channel] : m_channels) {
        if (channel.state == PlaybackState::Playing) ++count;
        count += channel.one_shots.size();
    }
    return count;
}

void AudioMixer::after_time_advance(float /*dt*/) {
    const double now = m_engine.time().time();
    // Takes the old time and stores the new one together, so each stretch of game time is counted
    // once.
    const double then = std::exchange(m_last_time, now);
    for (auto& [id, channel] : m_channels) {
        if (channel.state == PlaybackState::Playing && channel.clip) {
            const double length = static_cast<double>(channel.clip->frame_count());
            channel.position += frames_between(then, now, channel.clip->sample_rate());
            if (channel.position >= length) {
                if (channel.loop == Loop::On && length > 0) {
                    // Keeps the overshoot: at length 1000, position 990 plus 735 frames gives 1725
                    // and wraps to 725. fmod also copes with a step longer than the whole clip. An
                    // empty clip is stopped instead, as fmod by zero gives NaN.
                    channel.position = std::fmod(channel.position, length);
                } else {
                    channel.state = PlaybackState::Stopped;
                    channel.position = 0;
                }
            }
        }
        for (OneShot& shot : channel.one_shots)
            shot.position += frames_between(then, now, shot.clip->sample_rate());
        // One-shots advance and expire whatever the main clip's state, and do not loop.
        std::erase_if(channel.one_shots, [](const OneShot& shot) {
            return shot.position >= static_cast<double>(shot.clip->frame_count());
        });
    }
    release_returned();
    // The exchange clears the request as it reads it, so one arriving just after is kept for the
    // next step. Resending comes last, when the positions already stand at the new game time.
    if (m_state_requested.exchange(false, std::memory_order_relaxed)) m_resend = true;
    if (m_resend) send_state();
}

} // namespace platform
