/*
 * Keeps the object tree: ownership of components and children, active state passed down from
 * parents, moves within the hierarchy, and world transforms computed on demand from local values.
 * An object in the tree is held by its parent's m_children or by its scene's roots; detach() takes
 * it out, and adopt() or add_root() puts it back. Changes of activity or place go through
 * refresh_active(), which updates the cached state and has the engine awake, enable or disable
 * components. run_destroy_hooks() has to come before destruction, because the destructor calls no
 * hooks.
 */
#include "object.h"

#include <algorithm>
#include <cassert>

#include "engine.h"
#include "scene.h"

namespace platform {

Engine& Component::engine() const {
    return m_object->engine();
}

void Component::set_enabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // Before the component is awoken, or while its object is inactive, only the flag changes;
    // refresh_active() reads it at a later activation.
    if (!m_awoken || !m_object->active_in_hierarchy()) return;
    if (enabled) {
        engine().enable_component(*this);
    } else {
        engine().disable_component(*this);
    }
}

bool Component::is_active_and_enabled() const {
    return m_enabled && !m_destroyed && m_object->active_in_hierarchy();
}

SequenceHandle Component::start_sequence(Sequence sequence) {
    // A sequence cannot run on an inactive object: it would never be resumed.
    if (!m_object->active_in_hierarchy() || m_destroyed) return {};
    return engine().scheduler().start(std::move(sequence), *this);
}

void Component::stop_sequence(SequenceHandle& handle) {
    handle.stop();
    handle.reset();
}

void Component::stop_all_sequences() {
    engine().scheduler().stop_all_of(*this);
}

Object::Object(Engine& engine, std::string name) : m_engine(&engine), m_name(std::move(name)) {
    ++m_engine->m_live_objects;
}

// Clearing both lists by hand destroys the whole subtree before this object leaves the live count.
Object::~Object() {
    // Children and components go with their owner; the hooks have run before this point.
    m_components.clear();
    m_children.clear();
    --m_engine->m_live_objects;
}

// Only a root carries a scene pointer, since adopt() clears the child's, so this climbs to the
// root first. The result is null while that root belongs to no scene.
Scene* Object::scene() const {
    const Object* root = this;
    while (root->m_parent)
        root = root->m_parent;
    return root->m_scene;
}

void Object::set_active(bool active) {
    if (m_active_self == active) return;
    m_active_self = active;
    // A root takes its parent state from its scene: active only if there is one and it is loaded.
    bool parent_active =
        m_parent ? m_parent->m_active_in_hierarchy : (m_scene != nullptr && m_scene->loaded());
    refresh_active(parent_active);
}

// Stops at an object whose state does not change, as its children then see no change either. The
// cached state is stored before the hooks run, so hooks and nested calls already see the new
// value.
void Object::refresh_active(bool parent_active) {
    bool now = m_active_self && parent_active;
    if (now == m_active_in_hierarchy) return;
    m_active_in_hierarchy = now;
    // Indexes, not iterators: hooks may add components or children.
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        Component& component = *m_components[i];
        if (component.m_destroyed) continue;
        if (now) {
            // The first activation goes through awake_component() even if the component is
            // disabled; later ones reach only enabled components.
            if (!component.m_awoken) {
                m_engine->awake_component(component);
            } else if (component.m_enabled) {
                m_engine->enable_component(component);
            }
        } else {
            m_engine->disable_component(component);
            m_engine->scheduler().stop_all_of(component);
        }
        // The nested call has already treated the components and children with the newer state, so
        // going on would apply the old one over it.
        if (m_active_in_hierarchy != now) return; // a hook flipped us back; it has recursed
    }
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->refresh_active(m_active_in_hierarchy);
}

// The owner is set first because Component::engine() goes through it, and the component is stored
// and registered before it is awoken. On an inactive object the awakening waits for
// refresh_active().
void Object::attach(std::unique_ptr<Component> component) {
    component->m_object = this;
    Component& ref = *component;
    m_components.push_back(std::move(component));
    m_engine->register_component(ref);
    if (m_active_in_hierarchy) m_engine->awake_component(ref);
}

// The component is freed by the erase, so the caller's reference is dead afterwards. on_destroy()
// runs only for a component that was awoken, and while it is still in the list.
void Object::destroy_component(Component& component) {
    if (component.m_destroyed) return;
    m_engine->disable_component(component);
    m_engine->scheduler().stop_all_of(component);
    if (component.m_awoken) component.on_destroy();
    component.m_destroyed = true;
    // The slot is nulled, not erased, so the m_index of other components stays right.
    m_engine->m_components[component.m_index] = nullptr;
    m_engine->m_components_removed = true;
    auto it = std::find_if(m_components.begin(), m_components.end(),
                           [&](const auto& c) { return c.get() == &component; });
    if (it != m_components.end()) m_components.erase(it);
}

// Runs the hooks for this object's components and then for its children, but leaves the memory to
// the destructor. The m_destroyed flag keeps a second call from repeating a component's hooks.
void Object::run_destroy_hooks() {
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        Component& component = *m_components[i];
        if (component.m_destroyed) continue;
        m_engine->disable_component(component);
        m_engine->scheduler().stop_all_of(component);
        if (component.m_awoken) component.on_destroy();
        component.m_destroyed = true;
        m_engine->m_components[component.m_index] = nullptr;
        m_engine->m_components_removed = true;
    }
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->run_destroy_hooks();
}

// Hands ownership to the caller, who must keep the result or the object is destroyed. The cached
// active state is left as it was, so refresh_active() should follow once the object has its new
// place.
std::unique_ptr<Object> Object::detach() {
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](const auto& c) { return c.get() == this; });
        assert(it != siblings.end());
        // Moved out before the erase, which would otherwise destroy this object.
        std::unique_ptr<Object> self = std::move(*it);
        siblings.erase(it);
        m_parent = nullptr;
        return self;
    }
    assert(m_scene);
    Scene* scene = m_scene;
    m_scene = nullptr;
    return scene->remove_root(*this);
}

// An index beyond the end appends: 5 with two children becomes 2.
void Object::adopt(std::unique_ptr<Object> child, std::size_t index) {
    child->m_parent = this;
    child->m_scene = nullptr;
    index = std::min(index, m_children.size());
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

void Object::set_parent(Object* parent, KeepWorld keep) {
    if (parent == m_parent && (parent || m_scene)) return;
    for (Object* p = parent; p; p = p->m_parent)
        if (p == this) return; // never under itself
    // World values and the target scene are read before detach(), because they are found through
    // the parent links it cuts.
    Vec3 world_position = position();
    float world_rotation = rotation();
    Vec3 world_scale = lossy_scale();
    Scene* target_scene = parent ? nullptr : scene();
    std::unique_ptr<Object> self = detach();
    if (parent) {
        parent->adopt(std::move(self), parent->m_children.size());
    } else {
        target_scene->add_root(std::move(self), target_scene->m_roots.size());
    }
    // Without KeepWorld the local values stay, and the object shifts with its new parent.
    if (keep == KeepWorld::Yes) {
        set_position(world_position);
        set_rotation(world_rotation);
        Vec3 parent_scale = m_parent ? m_parent->lossy_scale() : Vec3::one();
        // A world scale of 2 under a parent scale of 4 gives a local 0.5. On an axis where the
        // parent scale is 0, the world value is kept.
        auto divide = [](float a, float b) { return b == 0 ? a : a / b; };
        m_local_scale = {divide(world_scale.x, parent_scale.x),
                         divide(world_scale.y, parent_scale.y),
                         divide(world_scale.z, parent_scale.z)};
    }
    bool parent_active =
        m_parent ? m_parent->m_active_in_hierarchy : (m_scene != nullptr && m_scene->loaded());
    // Hooks run only if the state differs, so moving between two active parents does not disable
    // and enable the components.
    refresh_active(parent_active);
}

// Looks at direct children only, returns the first match in sibling order, and passes over objects
// already waiting for destruction.
Object* Object::find_child(std::string_view name) const {
    for (const auto& child : m_children)
        if (child->m_name == name && !child->m_destroy_pending) return child.get();
    return nullptr;
}

// Takes one name per step: "a/b" looks for child "a" and then for its child "b". An empty path
// gives this object, and a missing part ends the walk with null.
Object* Object::find(std::string_view path) const {
    const Object* at = this;
    while (!path.empty() && at) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        at = at->find_child(part);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Object*>(at);
}

std::size_t Object::sibling_index() const {
    const auto& siblings = m_parent ? m_parent->m_children : m_scene->m_roots;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return i;
    return 0;
}

// The index is the final position, counted after removal: moving A to 2 in A B C D gives B C A D.
// Values past the end mean last.
void Object::set_sibling_index(std::size_t index) {
    auto& siblings = m_parent ? m_parent->m_children : m_scene->m_roots;
    std::size_t from = sibling_index();
    index = std::min(index, siblings.size() - 1);
    if (from == index) return;
    std::unique_ptr<Object> self = std::move(siblings[from]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(from));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void Object::set_as_last_sibling() {
    const auto& siblings = m_parent ? m_parent->m_children : m_scene->m_roots;
    set_sibling_index(siblings.size() - 1);
}

// Begins with the root's own name, which find() called on that root does not expect.
std::string Object::path() const {
    if (!m_parent) return m_name;
    return m_parent->path() + "/" + m_name;
}

// Applies scale, then rotation, then position at each level up to the root. Unrotated, x = 1 with
// scale 2 and position 5 becomes 7.
Vec3 Object::transform_point(Vec3 local) const {
    Vec3 p = local;
    for (const Object* o = this; o; o = o->m_parent) {
        Vec3 scaled = p * o->m_local_scale;
        Vec2 turned = rotate(scaled.xy(), o->m_local_rotation);
        p = Vec3(turned.x, turned.y, scaled.z) + o->m_local_position;
    }
    return p;
}

// Undoes the outermost parent first, then reverses the steps of transform_point() at each level: 7
// goes back to 2 and then to 1. An axis with zero scale yields 0, not infinity.
Vec3 Object::inverse_transform_point(Vec3 world) const {
    Vec3 p = m_parent ? m_parent->inverse_transform_point(world) : world;
    p = p - m_local_position;
    Vec2 turned = rotate(p.xy(), -m_local_rotation);
    auto divide = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {divide(turned.x, m_local_scale.x), divide(turned.y, m_local_scale.y),
            divide(p.z, m_local_scale.z)};
}

// The local position is in the parent's space, so the object's own scale and rotation play no
// part.
Vec3 Object::position() const {
    return m_parent ? m_parent->transform_point(m_local_position) : m_local_position;
}

void Object::set_position(Vec3 world) {
    m_local_position = m_parent ? m_parent->inverse_transform_point(world) : world;
}

// The degrees are summed without wrapping: 270 under 180 reads 450.
float Object::rotation() const {
    float r = m_local_rotation;
    for (const Object* o = m_parent; o; o = o->m_parent)
        r += o->m_local_rotation;
    return r;
}

void Object::set_rotation(float world_degrees) {
    m_local_rotation = world_degrees - (m_parent ? m_parent->rotation() : 0.0f);
}

// Multiplies axis by axis and ignores rotation, so under a rotated parent with uneven scale it is
// only an approximation.
Vec3 Object::lossy_scale() const {
    Vec3 s = m_local_scale;
    for (const Object* o = m_parent; o; o = o->m_parent)
        s = s * o->m_local_scale;
    return s;
}

// Only queues the object, which stays in the tree for now. The flag keeps it from being queued
// twice.
void Object::destroy() {
    if (m_destroy_pending) return;
    m_destroy_pending = true;
    m_engine->m_pending_destroy.push_back(this);
}

void Object::keep_across_loads() {
    Scene& persistent = m_engine->persistent_scene();
    if (scene() == &persistent && !m_parent) return;
    Vec3 world_position = position();
    std::unique_ptr<Object> self = detach();
    persistent.add_root(std::move(self), persistent.m_roots.size());
    // As a root its local position is its world position. Local rotation and scale are not
    // adjusted, so what the old parent added to them is lost.
    m_local_position = world_position;
    refresh_active(true);
}

} // namespace platform
