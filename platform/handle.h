#pragma once
// Weak handles. Every reference from one object or component to another is a Handle<T>: a small,
// trivially copyable value that reads as empty once its target has been destroyed. Liveness is
// kept in one table of slots with generation counters; a destroyed target bumps its slot's
// generation, so every handle to it fails the check from then on, and the slot can be reused.

#include <cstdint>
#include <type_traits>
#include <vector>

namespace platform {

class LivenessTable {
public:
    struct Key {
        std::uint32_t slot = 0;
        std::uint32_t generation = 0;
    };

    static LivenessTable& get();

    Key acquire();
    void release(Key key);
    bool alive(Key key) const {
        return key.generation != 0 && key.slot < m_generations.size() &&
               m_generations[key.slot] == key.generation;
    }

private:
    std::vector<std::uint32_t> m_generations;
    std::vector<std::uint32_t> m_free;
};

// Anything a handle can point at: scene objects and components.
class Tracked {
public:
    Tracked() : m_key(LivenessTable::get().acquire()) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() { LivenessTable::get().release(m_key); }

    LivenessTable::Key liveness_key() const { return m_key; }

private:
    LivenessTable::Key m_key;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) {
        if (target) {
            m_target = target;
            m_key = target->liveness_key();
        }
    }
    Handle(T& target) : Handle(&target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(Handle<U> other) : Handle(other.get()) {}

    T* get() const { return LivenessTable::get().alive(m_key) ? m_target : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool valid() const { return get() != nullptr; }
    void reset() { *this = Handle(); }

    friend bool operator==(Handle a, Handle b) { return a.get() == b.get(); }
    friend bool operator==(Handle a, std::nullptr_t) { return a.get() == nullptr; }

private:
    T* m_target = nullptr;
    LivenessTable::Key m_key;
};

// A handle of a base type narrowed to a derived one; empty if the target is of another type.
template <class To, class From>
Handle<To> handle_cast(Handle<From> from) {
    return Handle<To>(dynamic_cast<To*>(from.get()));
}

} // namespace platform
