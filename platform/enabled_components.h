#pragma once
// The enabled components of one type, kept by the components' own enable and disable hooks, so
// that code looking for them (a press looking for what it may hit) need not walk every object
// of the scenes. Only active objects of loaded scenes enable their components, so the list holds
// nothing else. It is in no particular order: a user that needs the hierarchy's order sorts
// the few it picks (walked_before()).

#include <algorithm>
#include <vector>

#include "platform/engine.h"
#include "platform/handle.h"

namespace platform {

template <class T>
class EnabledComponents : public EngineModule {
public:
    explicit EnabledComponents(Engine&) {}

    void add(T& component) { m_items.push_back(Handle<T>(component)); }
    void remove(T& component) {
        std::erase_if(m_items, [&](const Handle<T>& h) { return !h || h.get() == &component; });
    }
    const std::vector<Handle<T>>& items() const { return m_items; }

private:
    std::vector<Handle<T>> m_items;
};

// Whether `a` comes before `b` in a walk of the loaded scenes: the active scene's roots, then
// the persistent scene's, each object before its children, children in order.
bool walked_before(const Engine& engine, const Object& a, const Object& b);

} // namespace platform
