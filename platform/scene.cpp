/*
 * Keeps a scene's root objects in an ordered, owning list with lookup by name or path, and builds
 * a template's prototype on first use.
 */
#include "scene.h"

#include <algorithm>

#include "engine.h"

namespace platform {

Scene::~Scene() = default;

Object* Scene::find_root(std::string_view name) const {
    // A root awaiting destruction is skipped, so a live one of the same name behind it is found.
    for (const auto& root : m_roots)
        if (root->name() == name && !root->destroy_pending()) return root.get();
    return nullptr;
}

Object* Scene::find(std::string_view path) const {
    auto slash = path.find('/');
    Object* root = find_root(path.substr(0, slash));
    if (!root || slash == std::string_view::npos) return root;
    // For "A/B/C", root "A" is asked for "B/C".
    return root->find(path.substr(slash + 1));
}

void Scene::add_root(std::unique_ptr<Object> object, std::size_t index) {
    object->m_parent = nullptr;
    object->m_scene = this;
    // An index past the end appends.
    index = std::min(index, m_roots.size());
    m_roots.insert(m_roots.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
}

std::unique_ptr<Object> Scene::remove_root(Object& object) {
    auto it = std::find_if(m_roots.begin(), m_roots.end(),
                           [&](const auto& r) { return r.get() == &object; });
    if (it == m_roots.end()) return nullptr;
    // Ownership goes to the caller; it must leave the slot before erase(), which would otherwise
    // destroy the object.
    std::unique_ptr<Object> owned = std::move(*it);
    m_roots.erase(it);
    return owned;
}

Object& Template::prototype() const {
    if (Object* existing = m_prototype.get()) return *existing;
    Object& built = m_engine.build_prototype(*this);
    m_prototype = Handle<Object>(built);
    return built;
}

} // namespace platform
