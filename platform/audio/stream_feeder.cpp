/*
 * Carries decoded sound from OggStream to the audio thread through one ring per slot, with the
 * slot's atomic state deciding who may touch its plain fields. start() fills in a Free slot and
 * publishes it as Starting; serve() then opens the stream, appends chunks at the head and clears
 * the slot once it is Released. read() and consume_until() work at the other end, where only the
 * tail moves, so head and tail have one writer each while the slot runs. The worker's loop or
 * fill_now() drives serve().
 */
#include "stream_feeder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace platform {

// Reading frees nothing, so a range can be read again until consume_until() passes it. A range
// that starts before the tail or at the head or later comes back wholly as silence.
std::size_t StreamSlot::read(std::uint64_t from, std::size_t count, float* out) const {
    const auto channels = static_cast<std::size_t>(m_channels);
    // Pairs with the release store of the head in serve(): the samples below the head seen here
    // are already in the ring.
    const std::uint64_t head = m_head.load(std::memory_order_acquire);
    const std::uint64_t tail = m_tail.load(std::memory_order_relaxed);
    std::size_t have = 0;
    if (from >= tail && from < head)
        have = static_cast<std::size_t>(std::min<std::uint64_t>(count, head - from));
    std::size_t done = 0;
    while (done < have) {
        const auto at = static_cast<std::size_t>((from + done) % m_capacity);
        // A copy stops at the ring's end and goes on at its start: with 32768 frames of room, 1000
        // frames from 32500 go as 268, then 732.
        const std::size_t run = std::min(have - done, m_capacity - at);
        std::memcpy(out + done * channels, m_ring.data() + at * channels,
                    run * channels * sizeof(float));
        done += run;
    }
    std::fill(out + have * channels, out + count * channels, 0.0f);
    return have;
}

void StreamSlot::consume_until(std::uint64_t frame) {
    const std::uint64_t head = m_head.load(std::memory_order_acquire);
    const std::uint64_t tail = m_tail.load(std::memory_order_relaxed);
    // Capping at the head keeps tail <= head, which the free-space sum in serve() relies on. The
    // tail never moves back, since places before it may hold newer sound.
    frame = std::min(frame, head);
    if (frame > tail) m_tail.store(frame, std::memory_order_release);
}

StreamFeeder::StreamFeeder(FeedMode mode) : m_mode(mode) {
    // Sized before the worker starts, as the worker decodes into it. It holds a full chunk for up
    // to 8 channels; serve() asks for fewer frames beyond that.
    m_chunk.resize(kChunkFrames * 8);
    if (m_mode == FeedMode::Worker) m_worker = std::thread([this] { work(); });
}

StreamFeeder::~StreamFeeder() {
    if (m_worker.joinable()) {
        {
            // Set under the lock, so the worker cannot miss it between testing its condition and
            // going to sleep.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_worker.join();
    }
}

StreamSlot* StreamFeeder::start(std::shared_ptr<const AudioClip> clip, std::uint64_t start,
                                bool loop) {
    // An empty clip is refused here because serve() takes the start frame modulo the clip's
    // length.
    if (!clip || !clip->is_encoded() || clip->frame_count() == 0) return nullptr;
    for (StreamSlot& slot : m_slots) {
        if (slot.m_state.load(std::memory_order_acquire) != StreamSlot::State::Free) continue;
        slot.m_channels = clip->channels();
        slot.m_capacity = kRingSamples / static_cast<std::size_t>(slot.m_channels);
        // Allocated at the slot's first use and kept for later clips, since its size in samples
        // does not depend on the channels.
        if (slot.m_ring.empty()) slot.m_ring.resize(kRingSamples);
        slot.m_clip = std::move(clip);
        slot.m_start = start;
        slot.m_loop = loop;
        slot.m_head.store(start, std::memory_order_relaxed);
        slot.m_tail.store(start, std::memory_order_relaxed);
        // Publishes all the fields set above, so this store has to come last.
        slot.m_state.store(StreamSlot::State::Starting, std::memory_order_release);
        if (m_mode == FeedMode::Worker) {
            {
                std::lock_guard lock(m_mutex);
                m_woken = true;
            }
            m_wake.notify_one();
        }
        return &slot;
    }
    return nullptr;
}

std::size_t StreamFeeder::busy_slots() const {
    return static_cast<std::size_t>(std::count_if(m_slots.begin(), m_slots.end(), [](auto& s) {
        return s.m_state.load(std::memory_order_acquire) != StreamSlot::State::Free;
    }));
}

bool StreamFeeder::serve(StreamSlot& slot) {
    using State = StreamSlot::State;
    switch (slot.m_state.load(std::memory_order_acquire)) {
    case State::Free:
        return false;
    case State::Released:
        slot.m_stream.reset();
        slot.m_clip.reset();
        slot.m_ended = false;
        // Free comes last: from then on start() may refill the slot from another thread.
        slot.m_state.store(State::Free, std::memory_order_release);
        return true;
    case State::Starting: {
        slot.m_ended = true; // until it opens
        const AudioClip& clip = *slot.m_clip;
        auto stream = OggStream::open(*clip.encoded(), clip.name());
        Status ready = stream ? Status(Ok{}) : Status(stream.error());
        if (ready) {
            slot.m_stream = std::move(*stream);
            // The decoder seeks within the clip while head and tail stay unwrapped: start 2500 in
            // a clip of 1000 frames seeks to 500.
            ready = slot.m_stream->seek(slot.m_start % clip.frame_count());
        }
        if (ready) {
            slot.m_ended = false;
        } else {
            slot.m_stream.reset();
            std::fprintf(stderr, "tapline: %s; it plays as silence\n",
                         ready.error().message.c_str());
        }
        // Released meanwhile: leave that for the next pass.
        State expected = State::Starting;
        slot.m_state.compare_exchange_strong(expected, State::Running, std::memory_order_acq_rel);
        return true;
    }
    case State::Running:
        break;
    }
    if (slot.m_ended) return false;
    const std::uint64_t head = slot.m_head.load(std::memory_order_relaxed);
    const std::uint64_t tail = slot.m_tail.load(std::memory_order_acquire);
    const std::size_t space = slot.m_capacity - static_cast<std::size_t>(head - tail);
    // Waits for 2048 free frames, so that a nearly full ring does not cause many tiny decodes.
    if (space < kChunkFrames / 2) return false;
    const auto channels = static_cast<std::size_t>(slot.m_channels);
    const std::size_t wanted = std::min({space, kChunkFrames, m_chunk.size() / channels});
    auto got = slot.m_stream->read(m_chunk.data(), wanted);
    if (!got) {
        std::fprintf(stderr, "tapline: %s; the rest plays as silence\n",
                     got.error().message.c_str());
        slot.m_ended = true;
        return true;
    }
    if (*got == 0) {
        // Only the decoder rewinds; the head goes on counting, and the next pass reads from the
        // clip's first frame.
        if (slot.m_loop) {
            if (auto rewound = slot.m_stream->seek(0); !rewound) {
                std::fprintf(stderr, "tapline: %s\n", rewound.error().message.c_str());
                slot.m_ended = true;
            }
        } else {
            slot.m_ended = true;
        }
        return true;
    }
    std::size_t done = 0;
    while (done < *got) {
        const auto at = static_cast<std::size_t>((head + done) % slot.m_capacity);
        const std::size_t run = std::min(*got - done, slot.m_capacity - at);
        std::memcpy(slot.m_ring.data() + at * channels, m_chunk.data() + done * channels,
                    run * channels * sizeof(float));
        done += run;
    }
    slot.m_head.store(head + *got, std::memory_order_release);
    return true;
}

bool StreamFeeder::serve() {
    bool worked = false;
    for (StreamSlot& slot : m_slots)
        worked |= serve(slot);
    return worked;
}

void StreamFeeder::fill_now() {
    while (serve()) {
    }
}

void StreamFeeder::work() {
    while (true) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;
        }
        if (serve()) continue;
        // Nothing to do: look again soon (the audio thread empties rings without telling
        // anyone), or at once when a new slot starts.
        std::unique_lock lock(m_mutex);
        // A start() during the pass above has left m_woken set, so this wait returns at once.
        m_wake.wait_for(lock, std::chrono::milliseconds(4),
                        [this] { return m_stopping || m_woken; });
        m_woken = false;
    }
}

} // namespace platform
