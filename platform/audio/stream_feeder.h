#pragma once
// Decoding encoded clips (music) ahead of the audio thread. Each sound that plays from an
// encoded clip gets a StreamSlot: a ring of decoded frames that the feeder keeps filled from
// the sound's position on, and that the audio thread reads and empties without locks or
// allocations. Positions are unwrapped: a looping clip's frames go on counting past its end
// (frame u is the clip's frame u mod its length), so reading across the loop point needs nothing
// special.
//
// Slots go Free -> Starting (the main thread hands over a clip and a start frame) -> Running
// (the feeder has opened the clip; it decodes as the ring empties) -> Released (whoever played
// it is done) -> Free (the feeder has closed the decoder). A clip that fails to decode plays on
// as silence, with one line on stderr.
//
// With FeedMode::Worker the feeder runs its own thread; with FeedMode::Inline nothing runs by
// itself and fill_now() decodes on the caller's thread, so an offline render is deterministic.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/ogg_decoder.h"

namespace platform {

enum class FeedMode { Worker, Inline };

class StreamSlot {
public:
    // Audio thread. Copies frames [from, from + count) into `out` (the clip's channels
    // interleaved): those decoded already as they are, the others as silence. Answers how many
    // leading frames were decoded.
    std::size_t read(std::uint64_t from, std::size_t count, float* out) const;
    // Audio thread: frames before `frame` will not be read again.
    void consume_until(std::uint64_t frame);
    // Audio thread (or the main thread for a slot it never handed over): done with it.
    void release() { m_state.store(State::Released, std::memory_order_release); }

    int channels() const { return m_channels; }
    // Frames decoded and not consumed yet.
    std::size_t buffered() const {
        return static_cast<std::size_t>(m_head.load(std::memory_order_acquire) -
                                        m_tail.load(std::memory_order_relaxed));
    }

private:
    friend class StreamFeeder;
    enum class State { Free, Starting, Running, Released };

    std::atomic<State> m_state{State::Free};
    // Set by the main thread while the slot is Free, then only read by the feeder.
    std::shared_ptr<const AudioClip> m_clip;
    std::uint64_t m_start = 0;
    bool m_loop = false;
    int m_channels = 1;
    std::size_t m_capacity = 0; // frames the ring holds for this clip's channel count
    std::vector<float> m_ring;
    // Unwrapped frames: [tail, head) are decoded and not consumed.
    std::atomic<std::uint64_t> m_head{0};
    std::atomic<std::uint64_t> m_tail{0};
    // The feeder's own.
    std::unique_ptr<OggStream> m_stream;
    bool m_ended = false;
};

class StreamFeeder {
public:
    static constexpr std::size_t kSlots = 8;
    // Samples each ring holds: 0.74 s of 44.1 kHz stereo.
    static constexpr std::size_t kRingSamples = 65536;
    static constexpr std::size_t kChunkFrames = 4096;

    explicit StreamFeeder(FeedMode mode);
    ~StreamFeeder();
    StreamFeeder(const StreamFeeder&) = delete;
    StreamFeeder& operator=(const StreamFeeder&) = delete;

    // Main thread: a slot that decodes the encoded `clip` from unwrapped frame `start` on, or
    // null when every slot is busy.
    StreamSlot* start(std::shared_ptr<const AudioClip> clip, std::uint64_t start, bool loop);
    // Inline mode: opens, fills and frees slots now, on this thread.
    void fill_now();
    // Slots not free (tests, measurements).
    std::size_t busy_slots() const;

private:
    // One pass over the slots; answers whether it did any work.
    bool serve();
    bool serve(StreamSlot& slot);
    void work();

    FeedMode m_mode;
    std::array<StreamSlot, kSlots> m_slots;
    std::vector<float> m_chunk; // the feeder's decode buffer
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_woken = false;
    std::thread m_worker;
};

} // namespace platform
