#pragma once
// Timed sequences: C++20 coroutines run by the engine on a component.
//
//   Sequence Blink() { while (true) { flip(); co_await Seconds(0.5f); } }
//   start_sequence(Blink());
//
// A started sequence runs at once up to its first wait. It waits for the next frame
// (NextFrame), for the end of this frame (EndOfFrame), for seconds of game time (Seconds), until
// a predicate holds (Until: tested at once, then once a frame), or for another sequence to end
// (co_await a Sequence starts it on the same component and waits; co_await a SequenceHandle waits
// for a running one). A sequence ends when its body returns, when it is stopped, or when its
// component's object is deactivated or destroyed; an ended sequence is never resumed. Capture
// nothing by reference that can die before the sequence: member coroutines are the normal form.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "coroutine.h"
#include "handle.h"

namespace platform {

class Component;
class Scheduler;

class [[nodiscard]] Sequence {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        std::uint32_t index = 0;

        Sequence get_return_object() {
            return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        // Frames come from a pool of recycled blocks: a warm game starts and ends sequences
        // (note clears, effects) without touching the heap. Main thread only.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Coroutine = coro::coroutine_handle<promise_type>;

    Sequence(Sequence&& other) noexcept : m_coroutine(std::exchange(other.m_coroutine, {})) {}
    Sequence& operator=(Sequence&& other) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    // Awaiting an unstarted sequence starts it on the awaiting sequence's component and waits
    // until it ends.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Coroutine parent);
    void await_resume() const noexcept {}

    Coroutine release() { return std::exchange(m_coroutine, {}); }

private:
    explicit Sequence(Coroutine coroutine) : m_coroutine(coroutine) {}
    Coroutine m_coroutine;
};

// Names a started sequence; reads as not running once it has ended for any reason.
class SequenceHandle {
public:
    SequenceHandle() = default;
    SequenceHandle(Scheduler* scheduler, std::uint32_t index, std::uint32_t generation)
        : m_scheduler(scheduler), m_index(index), m_generation(generation) {}

    bool running() const;
    explicit operator bool() const { return running(); }
    void stop();
    void reset() { *this = {}; }

    // Awaiting a handle waits until that sequence has ended.
    bool await_ready() const noexcept { return !running(); }
    void await_suspend(Sequence::Coroutine waiter);
    void await_resume() const noexcept {}

    std::uint32_t index() const { return m_index; }
    std::uint32_t generation() const { return m_generation; }

private:
    Scheduler* m_scheduler = nullptr;
    std::uint32_t m_index = 0;
    std::uint32_t m_generation = 0;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Coroutine waiter) const;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Coroutine waiter) const;
    void await_resume() const noexcept {}
};

// Game time; a wait of 0 (or less) still lasts until the next frame.
struct Seconds {
    explicit Seconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Coroutine waiter) const;
    void await_resume() const noexcept {}
};

// g++ 12 destroys a lambda written inside the co_await expression itself twice; when the
// predicate captures anything with a destructor (a shared_ptr, a string), name it first:
//   auto loaded = [load] { return load->done(); };
//   co_await Until(loaded);
struct Until {
    explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Sequence::Coroutine waiter);
    void await_resume() const noexcept {}
};

// Runs the started sequences. Owned by the engine; all calls on the main thread.
class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    SequenceHandle start(Sequence sequence, Component& owner);
    void stop(SequenceHandle handle);
    void stop_all_of(const Component& owner);
    bool running(SequenceHandle handle) const;
    std::size_t running_count() const { return m_live; }

    // Frame phases, called by the engine.
    void begin_frame(std::uint64_t frame, double time);
    void resume_frame_waits();
    void resume_end_of_frame();

    enum class WaitKind : std::uint8_t {
        None,
        NextFrame,
        EndOfFrame,
        Seconds,
        Until,
        Sequence,
        Woken
    };

    // Used by the awaiters.
    void wait(const Sequence::promise_type& promise, WaitKind kind);
    void wait_seconds(const Sequence::promise_type& promise, float seconds);
    void wait_until(const Sequence::promise_type& promise, std::function<bool()> predicate);
    void wait_for(const Sequence::promise_type& promise, SequenceHandle awaited);
    SequenceHandle start_child(Sequence child, const Sequence::promise_type& parent);

private:
    struct Record {
        Sequence::Coroutine coroutine;
        const Component* owner = nullptr;
        LivenessTable::Key owner_key;
        std::uint32_t generation = 0;
        bool live = false;
        bool executing = false;
        bool stop_requested = false;
        WaitKind wait = WaitKind::None;
        std::uint64_t issue_frame = 0;
        std::uint64_t issue_tick = 0;
        double resume_time = 0;
        std::function<bool()> predicate;
        std::uint32_t awaited_index = 0;
        std::uint32_t awaited_generation = 0;
    };

    std::uint32_t allocate();
    void resume(std::uint32_t index);
    void finish(std::uint32_t index, bool completed);
    void wake_waiters_of(std::uint32_t index, std::uint32_t generation, bool inline_resume);
    bool should_resume_in_frame_pass(const Record& record);

    std::vector<Record> m_records;
    std::vector<std::uint32_t> m_free;
    std::size_t m_live = 0;
    std::uint64_t m_frame = 0;
    double m_time = 0;
    std::uint64_t m_tick = 1;
    std::uint64_t m_end_of_frame_tick = 0;
};

} // namespace platform
