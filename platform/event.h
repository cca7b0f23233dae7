#pragma once
// A multicast event with subscriptions that disconnect themselves. The subscriber keeps the
// Subscription (a member, usually); dropping it, or calling reset(), removes the handler. Either
// side may go first: a subscription outliving its event does nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class Event {
    struct Slot {
        std::uint64_t id;
        std::function<void(Args...)> handler;
    };
    struct State {
        std::vector<Slot> slots;
        std::uint64_t next_id = 1;
        int emitting = 0;
        bool removed = false;
    };

public:
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<State> state, std::uint64_t id)
            : m_state(std::move(state)), m_id(id) {}
        Subscription(Subscription&& other) noexcept
            : m_state(std::move(other.m_state)), m_id(std::exchange(other.m_id, 0)) {}
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                reset();
                m_state = std::move(other.m_state);
                m_id = std::exchange(other.m_id, 0);
            }
            return *this;
        }
        ~Subscription() { reset(); }

        bool connected() const { return m_id != 0 && !m_state.expired(); }
        void reset() {
            if (auto state = m_state.lock()) {
                for (Slot& slot : state->slots)
                    if (slot.id == m_id) {
                        slot.handler = nullptr;
                        state->removed = true;
                    }
                if (state->emitting == 0) compact(*state);
            }
            m_state.reset();
            m_id = 0;
        }

    private:
        std::weak_ptr<State> m_state;
        std::uint64_t m_id = 0;
    };

    [[nodiscard]] Subscription subscribe(std::function<void(Args...)> handler) {
        std::uint64_t id = m_state->next_id++;
        m_state->slots.push_back({id, std::move(handler)});
        return Subscription(m_state, id);
    }

    std::size_t subscriber_count() const {
        std::size_t n = 0;
        for (const Slot& slot : m_state->slots)
            if (slot.handler) ++n;
        return n;
    }

    // Handlers added during an emit are called from the next emit on.
    void emit(Args... args) {
        std::shared_ptr<State> state = m_state; // a handler may destroy the event's owner
        ++state->emitting;
        std::size_t count = state->slots.size();
        for (std::size_t i = 0; i < count; ++i)
            if (state->slots[i].handler) state->slots[i].handler(args...);
        if (--state->emitting == 0) compact(*state);
    }

private:
    static void compact(State& state) {
        if (!state.removed) return;
        std::erase_if(state.slots, [](const Slot& slot) { return !slot.handler; });
        state.removed = false;
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace platform
