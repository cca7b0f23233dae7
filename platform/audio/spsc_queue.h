#pragma once
// A bounded queue between exactly one producer thread and one consumer thread, without locks:
// pushing and popping never wait and never allocate (the slots are made once, with the queue).
// A full queue refuses the push; the producer decides what to do then. Assigning into a reused
// slot releases what the slot held before, on the producer's thread.

#include <array>
#include <atomic>
#include <cstddef>
#include <new>
#include <utility>

namespace platform {

template <class T, std::size_t Capacity>
class SpscQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0,
                  "the capacity must be a power of two");

public:
    // Producer.
    bool push(T value) {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head - m_tail.load(std::memory_order_acquire) == Capacity) return false;
        m_items[head & (Capacity - 1)] = std::move(value);
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }
    // Producer: room left, at least (the consumer may be making more).
    std::size_t free_space() const {
        return Capacity -
               (m_head.load(std::memory_order_relaxed) - m_tail.load(std::memory_order_acquire));
    }

    // Consumer: the oldest item, or null when empty; it stays in the queue until pop().
    T* front() {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire)) return nullptr;
        return &m_items[tail & (Capacity - 1)];
    }
    // Consumer: takes the oldest item out.
    bool pop(T& out) {
        T* item = front();
        if (!item) return false;
        out = std::move(*item);
        pop_front();
        return true;
    }
    // Consumer: drops the item front() gave. What it still holds is released only when the
    // producer reuses its slot, on the producer's thread: a consumer that must not free memory
    // (the audio thread) may leave things there.
    void pop_front() {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        m_tail.store(tail + 1, std::memory_order_release);
    }

    static constexpr std::size_t capacity() { return Capacity; }

private:
    std::array<T, Capacity> m_items{};
    // Apart, so that the two threads do not write the same cache line.
    alignas(64) std::atomic<std::size_t> m_head{0}; // written by the producer
    alignas(64) std::atomic<std::size_t> m_tail{0}; // written by the consumer
};

} // namespace platform
