#pragma once
// A list of callbacks that a UI element invokes (a click, a value change). Callbacks may add or
// remove callbacks while the list is being invoked: added ones run from the next invocation on,
// removed ones do not run again, and the one running stays alive until it returns.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class Callbacks {
public:
    using Function = std::function<void(Args...)>;
    using Id = int;

    Id add(Function function) {
        Id id = m_next_id++;
        m_entries.push_back({id, std::make_shared<Function>(std::move(function))});
        return id;
    }
    void remove(Id id) {
        for (auto& entry : m_entries)
            if (entry.id == id) entry.function.reset();
        compact();
    }
    void clear() {
        for (auto& entry : m_entries)
            entry.function.reset();
        compact();
    }
    std::size_t size() const {
        return static_cast<std::size_t>(
            std::count_if(m_entries.begin(), m_entries.end(),
                          [](const Entry& e) { return e.function != nullptr; }));
    }
    bool empty() const { return size() == 0; }

    void invoke(Args... args) {
        ++m_depth;
        const std::size_t count = m_entries.size();
        for (std::size_t i = 0; i < count && i < m_entries.size(); ++i) {
            std::shared_ptr<Function> keep = m_entries[i].function;
            if (keep && *keep) (*keep)(args...);
        }
        --m_depth;
        compact();
    }

private:
    struct Entry {
        Id id;
        std::shared_ptr<Function> function;
    };
    void compact() {
        if (m_depth > 0) return;
        std::erase_if(m_entries, [](const Entry& e) { return e.function == nullptr; });
    }

    std::vector<Entry> m_entries;
    Id m_next_id = 1;
    int m_depth = 0;
};

} // namespace platform
