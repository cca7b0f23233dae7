/*
 * Joins a device's thread, the game's main thread and an optional recording thread. The main
 * thread publishes each step to the timeline; render() asks the timeline where its buffer lies,
 * pulls the mixer for that stretch and copies the result into a ring, which write_recording()
 * empties into the WAV file. The threads share only atomics, the ring, the timeline and the mixer.
 * record_to() has to come before start(), and the device must have stopped calling render() before
 * stop().
 */
#include "audio_output.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace platform {

// A steady clock does not jump when the system time is changed. Its zero point is arbitrary, so
// only differences between readings mean anything.
double audio_wall_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

AudioTimeline::Settings settings_for(const AudioDeviceInfo& device) {
    AudioTimeline::Settings settings;
    // For 512 frames at 48000 Hz: 10.67 ms of buffer plus the 18 ms margin gives a lead of 28.67
    // ms.
    settings.lead =
        static_cast<double>(device.buffer_frames) / device.rate + AudioOutput::kLeadMargin;
    return settings;
}

// `v` to `decimals` places, as the trace shows it.
double rounded(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

} // namespace

// m_timeline is built from m_device, not from the moved parameter, and so relies on m_device being
// declared before it.
AudioOutput::AudioOutput(Engine& engine, AudioDeviceInfo device)
    : m_engine(engine), m_mixer(engine.module<AudioMixer>()), m_device(std::move(device)),
      m_timeline(settings_for(m_device)) {}

AudioOutput::~AudioOutput() {
    // Also joins the writer: destroying a std::thread that is still joinable ends the program.
    stop();
}

Status AudioOutput::record_to(const std::filesystem::path& file) {
    auto wav = WavWriter::open(file, m_device.rate, m_device.channels);
    // On failure m_wav and m_ring stay unset, and the output can still run without a recording.
    if (!wav) return wav.error();
    m_wav = std::move(*wav);
    // Four seconds of slack for the writer thread.
    m_ring.assign(static_cast<std::size_t>(m_device.rate * m_device.channels * 4), 0.0f);
    return Ok{};
}

void AudioOutput::start() {
    if (m_started) return;
    m_started = true;
    m_engine.trace("audio", {{"driver", m_device.driver},
                             {"rate", m_device.rate},
                             {"buffer", m_device.buffer_frames},
                             {"latencyMs", rounded(latency() * 1000, 2)},
                             {"deviceMs", rounded(m_device.device_latency * 1000, 2)},
                             {"leadMs", rounded(m_timeline.settings().lead * 1000, 2)}});
    m_mixer.set_rendering(Rendering::Device);
    m_mixer.set_output_latency(latency());
    if (m_wav) {
        // Set before the thread begins, or its loop could end at once.
        m_writing = true;
        m_writer = std::thread([this] {
            while (m_writing.load(std::memory_order_acquire)) {
                write_recording();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
}

void AudioOutput::stop() {
    if (!m_started) return;
    m_started = false;
    // Allowed only because the device no longer pulls; see AudioMixer::set_rendering().
    m_mixer.set_rendering(Rendering::Off);
    m_mixer.set_output_latency(std::nullopt);
    if (m_writer.joinable()) {
        // The writer is joined before the final write_recording() below, so one thread at a time
        // takes from the ring. That last call picks up samples added after the writer's last
        // round.
        m_writing = false;
        m_writer.join();
    }
    if (m_wav) {
        write_recording();
        if (auto closed = m_wav->close(); !closed)
            std::fprintf(stderr, "tapline: %s\n", closed.error().message.c_str());
    }
}

void AudioOutput::write_recording() {
    // Acquire pairs with the release in render(): the samples up to head are visible once head is
    // read. The tail is changed only on this side, so a relaxed read will do.
    const std::uint64_t head = m_ring_head.load(std::memory_order_acquire);
    std::uint64_t tail = m_ring_tail.load(std::memory_order_relaxed);
    const auto channels = static_cast<std::uint64_t>(m_device.channels);
    while (tail < head) {
        const std::size_t at = static_cast<std::size_t>(tail % m_ring.size());
        // Stops at the end of the ring. With 384000 samples, tail 383000 and head 385000, the
        // first run is 1000 samples and the next takes 1000 from index 0. The ring's size is a
        // multiple of the channel count, so runs hold whole frames.
        const std::size_t run =
            std::min<std::size_t>(static_cast<std::size_t>(head - tail), m_ring.size() - at);
        if (auto written = m_wav->write(m_ring.data() + at, run / channels); !written) {
            std::fprintf(stderr, "tapline: %s; no more sound is written\n",
                         written.error().message.c_str());
            m_ring.clear();
            m_ring_tail.store(head, std::memory_order_release);
            return;
        }
        tail += run;
        // Moved on only after the write, as this hands the space back to render().
        m_ring_tail.store(tail, std::memory_order_release);
    }
}

void AudioOutput::render(float* out, std::size_t frames, double now) {
    const double began = audio_wall_now();
    const AudioTimeline::Buffer buffer = m_timeline.next_buffer(now, frames, m_device.rate);
    if (!buffer.ready) {
        // Until the timeline can place a buffer the device gets silence, which still counts in
        // m_frames and goes to the recording.
        std::fill(out, out + frames * static_cast<std::size_t>(m_device.channels), 0.0f);
    } else {
        m_mixer.mix_timed(out, frames, m_device.channels, m_device.rate, buffer.start,
                          buffer.speed);
        // Not where the last buffer ended: the sounds must be placed afresh.
        if (buffer.jumped) m_mixer.request_state();
        // Notes the first buffer made for the game, once. The flag is stored last with release
        // order, so publish_step() sees both values when it sees the flag.
        if (!m_first_done.load(std::memory_order_relaxed)) {
            m_first_wall.store(now, std::memory_order_relaxed);
            // m_frames has not been raised yet, so this is the number of frames given before this
            // buffer.
            m_first_frame.store(m_frames, std::memory_order_relaxed);
            m_first_done.store(true, std::memory_order_release);
        }
    }
    m_frames += frames;

    if (!m_ring.empty() && m_writing.load(std::memory_order_relaxed)) {
        const std::size_t count = frames * static_cast<std::size_t>(m_device.channels);
        const std::uint64_t head = m_ring_head.load(std::memory_order_relaxed);
        const std::uint64_t tail = m_ring_tail.load(std::memory_order_acquire);
        // head - tail is what waits in the ring. If the buffer does not fit, all of it is left out
        // and counted, because this thread must not wait for the writer.
        if (m_ring.size() - (head - tail) < count) {
            m_dropped.fetch_add(frames, std::memory_order_relaxed);
        } else {
            // At most two copies, the second when the buffer wraps past the end of the ring.
            for (std::size_t done = 0; done < count;) {
                const auto at = static_cast<std::size_t>((head + done) % m_ring.size());
                const std::size_t run = std::min(count - done, m_ring.size() - at);
                std::copy(out + done, out + done + run, m_ring.data() + at);
                done += run;
            }
            // Published after the copy, so the writer does not read samples still being written.
            m_ring_head.store(head + count, std::memory_order_release);
        }
    }

    const double took = audio_wall_now() - began;
    m_callbacks.fetch_add(1, std::memory_order_relaxed);
    // A separate load and store is enough here, as only the device's thread writes these totals.
    m_callback_total.store(m_callback_total.load(std::memory_order_relaxed) + took,
                           std::memory_order_relaxed);
    if (took > m_callback_max.load(std::memory_order_relaxed))
        m_callback_max.store(took, std::memory_order_relaxed);
}

void AudioOutput::publish_step(double game_time, double due_wall_time) {
    m_timeline.publish(game_time, due_wall_time);
    // The anchor is traced once, at the first step that finds a buffer made for the game.
    if (m_anchored || !m_first_done.load(std::memory_order_acquire)) return;
    m_anchored = true;
    // The first frame given was heard that many frames before the first buffer for the game.
    const double first_heard =
        m_first_wall.load(std::memory_order_relaxed) + m_device.device_latency -
        static_cast<double>(m_first_frame.load(std::memory_order_relaxed)) / m_device.rate;
    // due_wall_time - game_time is the wall time of game time 0. With a first buffer at 100.0 s,
    // device latency 0.01 s and 960 earlier frames at 48000 Hz, the first frame is heard at 99.99
    // s; a step of game time 2 due at 101 s puts zero at 99 s, so the trace shows 0.99.
    m_engine.trace("audio_clock",
                   {{"firstFrameGameTime", rounded(first_heard - (due_wall_time - game_time), 6)}});
}

// Each value is read on its own while the device may be running, so they need not all belong to
// the same callback.
AudioOutput::Stats AudioOutput::stats() const {
    Stats s;
    s.callbacks = m_callbacks.load(std::memory_order_relaxed);
    s.callback_max_ms = m_callback_max.load(std::memory_order_relaxed) * 1000;
    // Leaves the mean at 0 before the first callback instead of dividing by zero.
    if (s.callbacks > 0)
        s.callback_mean_ms = m_callback_total.load(std::memory_order_relaxed) * 1000 /
                             static_cast<double>(s.callbacks);
    // The ring counts samples, so dividing by the channels gives frames.
    s.recorded_frames =
        m_ring_tail.load(std::memory_order_relaxed) / static_cast<std::uint64_t>(m_device.channels);
    s.record_dropped_frames = m_dropped.load(std::memory_order_relaxed);
    s.timeline = m_timeline.stats();
    s.render = m_mixer.render_stats();
    return s;
}

nlohmann::ordered_json AudioOutput::stats_json() const {
    const Stats s = stats();
    // The time one buffer lasts, as a yardstick for the callback times beside it.
    const double buffer_ms = 1000.0 * static_cast<double>(m_device.buffer_frames) / m_device.rate;
    // Timeline errors are turned from seconds into milliseconds, and speed into its distance from
    // 1 in millionths: 1.00025 is shown as 250.
    return {{"callbacks", s.callbacks},
            {"callbackMeanMs", rounded(s.callback_mean_ms, 3)},
            {"callbackMaxMs", rounded(s.callback_max_ms, 3)},
            {"bufferMs", rounded(buffer_ms, 3)},
            {"lateCommands", s.render.late_commands},
            {"maxLateMs", rounded(s.render.max_late_ms, 3)},
            {"underrunFrames", s.render.underrun_frames},
            {"syncErrorMs", rounded(s.timeline.error * 1000, 3)},
            {"syncMaxErrorMs", rounded(s.timeline.max_error * 1000, 3)},
            {"speedPpm", rounded((s.timeline.speed - 1) * 1e6, 1)},
            {"jumps", s.timeline.jumps},
            {"recordedFrames", s.recorded_frames},
            {"recordDroppedFrames", s.record_dropped_frames}};
}

} // namespace platform
