/*
 * Runs coroutines as timed sequences on one thread. Scheduler::start() resumes a frame up to its
 * first wait; the awaiter's await_suspend() notes in the sequence's Record what it waits for, and
 * a later frame pass, end-of-frame pass or the end of another sequence resumes it. begin_frame()
 * has to set frame and time before the passes compare against them. Records live in reusable
 * slots, so a slot index means something only together with its generation. m_order keeps the
 * start order, including ended entries until a pass drops them, and finish() destroys started
 * frames while the scheduler lives.
 */
#include "sequence.h"

#include <cstdio>
#include <exception>

#include "object.h"

namespace platform {

namespace {
// Seconds waits compare double game times; this absorbs the rounding of a float duration so
// that a wait of 0.1 s at 50 frames per second lasts exactly 5 frames.
constexpr double kTimeTolerance = 1e-6;
} // namespace

void Sequence::promise_type::unhandled_exception() {
    try {
        // Rethrowing gives the active exception a type to catch. terminate() then keeps it from
        // leaving resume() while the record is still marked as executing.
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tapline: a timed sequence threw: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "tapline: a timed sequence threw\n");
    }
    std::terminate();
}

namespace {

// Recycled coroutine frames by size class (multiples of 64 bytes up to 4 KiB); larger frames go
// straight to the heap. A freed block's first bytes link it to the next free one.
constexpr std::size_t kFrameClass = 64;
constexpr std::size_t kFrameClasses = 64;
// Bounds what one class can hold back from the heap: for 128-byte blocks, 4096 of them make 512
// KiB.
constexpr std::size_t kMaxFreePerClass = 4096;

struct FramePool {
    struct Block {
        Block* next;
    };
    Block* heads[kFrameClasses] = {};
    std::size_t counts[kFrameClasses] = {};

    ~FramePool() {
        for (Block*& head : heads)
            while (head) {
                // The link lies inside the block, so it is read before the block is freed.
                Block* next = head->next;
                ::operator delete(head);
                head = next;
            }
    }
};

FramePool& frame_pool() {
    static FramePool pool;
    return pool;
}

std::size_t frame_class(std::size_t size) {
    // Rounds up: 100 bytes give (100 + 63) / 64 = 2, a 128-byte block.
    return (size + kFrameClass - 1) / kFrameClass;
}

} // namespace

void* Sequence::promise_type::operator new(std::size_t size) {
    std::size_t c = frame_class(size);
    if (c >= kFrameClasses) return ::operator new(size);
    FramePool& pool = frame_pool();
    if (FramePool::Block* block = pool.heads[c]) {
        pool.heads[c] = block->next;
        --pool.counts[c];
        return block;
    }
    // Allocates the full class size, not the requested one, so that the block can later serve a
    // larger frame of the same class.
    return ::operator new(c* kFrameClass);
}

void Sequence::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    // The size is the one operator new received, so the block returns to the list of its own
    // class.
    std::size_t c = frame_class(size);
    FramePool& pool = frame_pool();
    if (c >= kFrameClasses || pool.counts[c] >= kMaxFreePerClass) {
        ::operator delete(frame);
        return;
    }
    auto* block = static_cast<FramePool::Block*>(frame);
    block->next = pool.heads[c];
    pool.heads[c] = block;
    ++pool.counts[c];
}

Sequence& Sequence::operator=(Sequence&& other) noexcept {
    if (this != &other) {
        if (m_coroutine) m_coroutine.destroy();
        m_coroutine = std::exchange(other.m_coroutine, {});
    }
    return *this;
}

Sequence::~Sequence() {
    // Only a sequence that was never started still holds its frame here; release() hands a started
    // one to the scheduler.
    if (m_coroutine) m_coroutine.destroy();
}

bool Sequence::await_suspend(Coroutine parent) {
    Scheduler& scheduler = *parent.promise().scheduler;
    // The child runs to its first wait inside this call, while the parent is suspended but still
    // marked as executing. A child that has already ended wakes nobody later, so waiting for it
    // would never finish; returning false resumes the parent at once.
    SequenceHandle child = scheduler.start_child(std::move(*this), parent.promise());
    if (!child.running()) return false; // ended before its first wait: go straight on
    scheduler.wait_for(parent.promise(), child);
    return true;
}

bool SequenceHandle::running() const {
    return m_scheduler && m_scheduler->running(*this);
}

void SequenceHandle::stop() {
    if (m_scheduler) m_scheduler->stop(*this);
}

void SequenceHandle::await_suspend(Sequence::Coroutine waiter) {
    waiter.promise().scheduler->wait_for(waiter.promise(), *this);
}

void NextFrame::await_suspend(Sequence::Coroutine waiter) const {
    waiter.promise().scheduler->wait(waiter.promise(), Scheduler::WaitKind::NextFrame);
}

void EndOfFrame::await_suspend(Sequence::Coroutine waiter) const {
    waiter.promise().scheduler->wait(waiter.promise(), Scheduler::WaitKind::EndOfFrame);
}

void Seconds::await_suspend(Sequence::Coroutine waiter) const {
    waiter.promise().scheduler->wait_seconds(waiter.promise(), seconds);
}

void Until::await_suspend(Sequence::Coroutine waiter) {
    waiter.promise().scheduler->wait_until(waiter.promise(), std::move(predicate));
}

Scheduler::~Scheduler() {
    for (Record& record : m_records)
        if (record.live && record.coroutine) record.coroutine.destroy();
}

std::uint32_t Scheduler::allocate() {
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_records.size());
        m_records.emplace_back();
    }
    Record& record = m_records[index];
    // The generation survives the reset and grows with each reuse, which makes old handles to this
    // slot stale. A fresh slot starts at 1, so a default handle's 0 does not match it.
    std::uint32_t generation = record.generation + 1;
    record = Record{};
    record.generation = generation;
    record.live = true;
    ++m_live;
    return index;
}

SequenceHandle Scheduler::start(Sequence sequence, Component& owner) {
    // Takes the frame out of the parameter, whose destructor would otherwise destroy it on return.
    Sequence::Coroutine coroutine = sequence.release();
    if (!coroutine) return {};
    std::uint32_t index = allocate();
    Record& record = m_records[index];
    record.coroutine = coroutine;
    record.owner = &owner;
    record.owner_key = owner.liveness_key();
    // Set before the first resume, because the awaiters find their scheduler and record through
    // the promise.
    coroutine.promise().scheduler = this;
    coroutine.promise().index = index;
    // Built before resume(): the sequence may start others, which can reallocate m_records and
    // leave `record` dangling.
    SequenceHandle handle(this, index, record.generation);
    m_order.push_back({index, record.generation});
    resume(index);
    return handle;
}

SequenceHandle Scheduler::start_child(Sequence child, const Sequence::promise_type& parent) {
    const Record& record = m_records[parent.index];
    // The owner outlives its running sequences: deactivation stops them first.
    auto* owner = const_cast<Component*>(record.owner);
    return start(std::move(child), *owner);
}

bool Scheduler::running(SequenceHandle handle) const {
    if (handle.index() >= m_records.size()) return false;
    const Record& record = m_records[handle.index()];
    // A sequence that has asked for its own stop already counts as ended, though its frame exists
    // until it suspends.
    return record.live && record.generation == handle.generation() && !record.stop_requested;
}

void Scheduler::stop(SequenceHandle handle) {
    if (!running(handle)) return;
    finish(handle.index(), false);
}

void Scheduler::stop_all_of(const Component& owner) {
    for (std::size_t n = 0; n < m_order.size(); ++n) {
        // Works on a copy and by index, since finish() can run destructors of the frame's locals.
        // Ended entries stay in m_order, so positions do not shift during the loop.
        const Started started = m_order[n];
        Record& record = m_records[started.index];
        if (record.live && record.generation == started.generation && !record.stop_requested &&
            record.owner == &owner)
            finish(started.index, false);
    }
}

void Scheduler::finish(std::uint32_t index, bool completed) {
    Record& record = m_records[index];
    if (record.executing) {
        // A sequence that stops itself (or deactivates its own object) is torn down as soon as
        // it suspends, never while its frame is on the stack.
        record.stop_requested = true;
        return;
    }
    // Handle and generation are copied and the slot is cleared before destroy(). Destructors in
    // the frame may call back into the scheduler; they then find the sequence ended, and may even
    // reuse the slot.
    Sequence::Coroutine coroutine = record.coroutine;
    std::uint32_t generation = record.generation;
    record.live = false;
    record.coroutine = {};
    record.predicate = nullptr;
    --m_live;
    ++m_ended_in_order;
    m_free.push_back(index);
    if (coroutine) coroutine.destroy();
    // A normal end wakes the waiters at once; a stop wakes them in the next frame pass, so that
    // stopping (often inside a deactivation) never runs game code in the middle of it.
    wake_waiters_of(index, generation, completed);
}

// Scans in start order, so waiters on the same sequence wake in the order they were started. With
// inline_resume a waiter may itself end and wake its own waiters recursively, and may append to
// m_order; hence the indexing and the size read on each round.
void Scheduler::wake_waiters_of(std::uint32_t index, std::uint32_t generation, bool inline_resume) {
    for (std::size_t n = 0; n < m_order.size(); ++n) {
        const std::uint32_t i = m_order[n].index;
        Record& waiter = m_records[i];
        if (waiter.generation != m_order[n].generation) continue;
        if (!waiter.live || waiter.stop_requested || waiter.wait != WaitKind::Sequence) continue;
        if (waiter.awaited_index != index || waiter.awaited_generation != generation) continue;
        if (inline_resume) {
            resume(i);
        } else {
            waiter.wait = WaitKind::Woken;
        }
    }
}

void Scheduler::resume(std::uint32_t index) {
    {
        Record& record = m_records[index];
        // An owner that is gone ends the sequence here, before its body could touch the dead
        // component.
        if (!LivenessTable::get().alive(record.owner_key)) {
            finish(index, false);
            return;
        }
        // Clears the old wait so that it cannot match again; `executing` makes a stop from inside
        // the body wait for the next suspension.
        record.wait = WaitKind::None;
        record.executing = true;
    }
    Sequence::Coroutine coroutine = m_records[index].coroutine;
    coroutine.resume();
    // The records may have grown while the sequence ran: look the record up again.
    Record& record = m_records[index];
    record.executing = false;
    // The final suspend keeps the finished frame alive, so done() can be asked. A body that
    // returned after stopping itself counts as stopped, not completed.
    if (coroutine.done()) {
        finish(index, !record.stop_requested);
    } else if (record.stop_requested) {
        finish(index, false);
    }
}

void Scheduler::wait(const Sequence::promise_type& promise, WaitKind kind) {
    Record& record = m_records[promise.index];
    record.wait = kind;
    // Both stamps keep a wait from being satisfied by the pass that issued it: the frame number
    // for frame waits, the tick for end-of-frame waits.
    record.issue_frame = m_frame;
    record.issue_tick = m_tick;
}

void Scheduler::wait_seconds(const Sequence::promise_type& promise, float seconds) {
    wait(promise, WaitKind::Seconds);
    // Counts from the current frame's time, not from the previous deadline: at steps of 0.02 s, a
    // wait of 0.05 s ends at 0.06 s and the next one starts there.
    m_records[promise.index].resume_time = m_time + static_cast<double>(seconds);
}

void Scheduler::wait_until(const Sequence::promise_type& promise, std::function<bool()> predicate) {
    wait(promise, WaitKind::Until);
    // Moved into the record so that the pass can test it without resuming the coroutine.
    m_records[promise.index].predicate = std::move(predicate);
}

void Scheduler::wait_for(const Sequence::promise_type& promise, SequenceHandle awaited) {
    wait(promise, WaitKind::Sequence);
    m_records[promise.index].awaited_index = awaited.index();
    m_records[promise.index].awaited_generation = awaited.generation();
}

void Scheduler::begin_frame(std::uint64_t frame, double time) {
    m_frame = frame;
    m_time = time;
}

bool Scheduler::should_resume_in_frame_pass(const Record& record) {
    if (!record.live || record.stop_requested || record.executing) return false;
    switch (record.wait) {
    case WaitKind::NextFrame:
        return record.issue_frame < m_frame;
    case WaitKind::Seconds:
        // 0.1f is about 1.5e-9 above 0.1, so without the tolerance five steps of 0.02 s could fall
        // just short and cost a sixth frame.
        return record.issue_frame < m_frame && m_time + kTimeTolerance >= record.resume_time;
    case WaitKind::Until:
        // await_ready() has already tested the predicate in the issuing frame, so the next test
        // comes a frame later.
        return record.issue_frame < m_frame && record.predicate();
    case WaitKind::Woken:
        // The awaited sequence was stopped, so there is nothing left to compare, not even the
        // frame.
        return true;
    default:
        return false;
    }
}

void Scheduler::drop_ended_from_order() {
    // Kept until at least half are ended, so dropping costs little and never allocates.
    if (m_ended_in_order * 2 < m_order.size()) return;
    // Removal keeps the start order. It runs only before a pass begins its loop, as it shifts
    // positions.
    std::erase_if(m_order, [this](const Started& s) {
        const Record& record = m_records[s.index];
        return !record.live || record.generation != s.generation;
    });
    m_ended_in_order = 0;
}

void Scheduler::resume_frame_waits() {
    ++m_tick;
    drop_ended_from_order();
    // Sequences started during this pass have already run to their first wait, issued in this
    // frame, so the bound taken here is only an optimisation.
    std::size_t count = m_order.size();
    for (std::size_t n = 0; n < count; ++n) {
        const Started started = m_order[n];
        const Record& record = m_records[started.index];
        // An ended entry may point to a slot that a newer sequence now uses; the generation tells
        // them apart.
        if (record.generation == started.generation && should_resume_in_frame_pass(record))
            resume(started.index);
    }
}

void Scheduler::resume_end_of_frame() {
    // A wait issued in the frame pass at tick 2 resumes here at tick 3. Waiting for the end of
    // frame again during this pass stamps 3, which is not below 3, so it holds until the next
    // end-of-frame pass.
    m_end_of_frame_tick = ++m_tick;
    drop_ended_from_order();
    std::size_t count = m_order.size();
    for (std::size_t n = 0; n < count; ++n) {
        const Started started = m_order[n];
        const Record& record = m_records[started.index];
        if (record.live && record.generation == started.generation && !record.stop_requested &&
            !record.executing && record.wait == WaitKind::EndOfFrame &&
            record.issue_tick < m_end_of_frame_tick)
            resume(started.index);
    }
}

} // namespace platform
