#pragma once
// Scene objects and components.
//
// Lifecycle of a component, written down once (the engine calls these, never game code):
//   awake()            creation hook: once, when the component first exists on an active object.
//                      Objects built together (a scene, a template) are all made before any of
//                      their components is awoken, so references set by the builder are in place.
//   on_enable()        after awake, and each time the object becomes active again.
//   start()            first-frame hook: before the component's first update.
//   update()           per frame, in creation order across all loaded scenes.
//   fixed_update()     per fixed step.
//   on_disable()       the object is deactivated or the component is destroyed while enabled.
//                      Deactivation also ends every timed sequence of the component.
//   on_destroy()       the component goes away (only if it was awoken).
//   on_application_background() / on_application_foreground() / on_application_quit().
// Hooks run parent first, then children, each object's components in the order they were added.
//
// Ownership: a scene owns its root objects, an object owns its children and its components.
// Everything else refers to them through Handle<T>. Destroy is deferred to the end of the frame.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "handle.h"
#include "math.h"
#include "sequence.h"

namespace platform {

class Engine;
class Scene;
class Object;

class Component : public Tracked {
public:
    Component() = default;
    ~Component() override = default;

    Object& object() const { return *m_object; }
    Engine& engine() const;

    bool enabled() const { return m_enabled; }
    void set_enabled(bool enabled);
    bool is_active_and_enabled() const;
    bool awoken() const { return m_awoken; }

    SequenceHandle start_sequence(Sequence sequence);
    void stop_sequence(SequenceHandle& handle);
    void stop_all_sequences();

    template <class T>
    T* get_component() const;

protected:
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixed_update() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    virtual void on_application_background() {}
    virtual void on_application_foreground() {}
    virtual void on_application_quit() {}

private:
    friend class Object;
    friend class Engine;

    Object* m_object = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enable_called = false;
    bool m_destroyed = false;
    std::size_t m_index = 0; // position in the engine's creation-order list
};

enum class KeepWorld { Yes, No };

class Object final : public Tracked {
public:
    Object(Engine& engine, std::string name);
    ~Object() override;

    Engine& engine() const { return *m_engine; }
    const std::string& name() const { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void set_tag(std::string tag) { m_tag = std::move(tag); }
    // Objects made by the engine for itself (hidden singletons) are left out of dumps.
    bool hidden() const { return m_hidden; }
    void set_hidden(bool hidden) { m_hidden = hidden; }
    // One of 32 layers (0 to 31); a camera draws the world objects of the layers in its culling
    // mask. Children do not inherit it.
    int layer() const { return m_layer; }
    void set_layer(int layer) { m_layer = layer & 31; }

    // Active state.
    bool active_self() const { return m_active_self; }
    bool active_in_hierarchy() const { return m_active_in_hierarchy; }
    void set_active(bool active);

    // Hierarchy.
    Object* parent() const { return m_parent; }
    Scene* scene() const;
    // Moves this object under `parent` (or to the root of the parent's scene when empty).
    // KeepWorld::Yes keeps the world position, rotation and scale.
    void set_parent(Object* parent, KeepWorld keep = KeepWorld::Yes);
    std::size_t child_count() const { return m_children.size(); }
    Object& child(std::size_t index) const { return *m_children[index]; }
    Object* find_child(std::string_view name) const;
    // A path of names joined by '/', relative to this object.
    Object* find(std::string_view path) const;
    std::size_t sibling_index() const;
    void set_sibling_index(std::size_t index);
    void set_as_last_sibling();
    std::string path() const;

    // Transform. Local values are relative to the parent.
    Vec3 local_position() const { return m_local_position; }
    void set_local_position(Vec3 position) { m_local_position = position; }
    float local_rotation() const { return m_local_rotation; }
    void set_local_rotation(float degrees) { m_local_rotation = degrees; }
    Vec3 local_scale() const { return m_local_scale; }
    void set_local_scale(Vec3 scale) { m_local_scale = scale; }
    Vec3 position() const;
    void set_position(Vec3 world);
    float rotation() const;
    void set_rotation(float world_degrees);
    Vec3 lossy_scale() const;
    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;

    // Components.
    template <class T, class... Args>
    T& add_component(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        attach(std::move(component));
        return ref;
    }
    template <class T>
    T* get_component() const {
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed) return t;
        return nullptr;
    }
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const {
        if (!include_inactive && !m_active_in_hierarchy) return nullptr;
        if (T* t = get_component<T>()) return t;
        for (const auto& child : m_children)
            if (T* t = child->get_component_in_children<T>(include_inactive)) return t;
        return nullptr;
    }
    template <class T>
    void get_components_in_children(std::vector<T*>& out, bool include_inactive = false) const {
        if (!include_inactive && !m_active_in_hierarchy) return;
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed) out.push_back(t);
        for (const auto& child : m_children)
            child->get_components_in_children<T>(out, include_inactive);
    }
    template <class T>
    T* get_component_in_parent() const {
        for (const Object* o = this; o; o = o->m_parent)
            if (T* t = o->get_component<T>()) return t;
        return nullptr;
    }
    std::span<const std::unique_ptr<Component>> components() const { return m_components; }
    void destroy_component(Component& component);

    // Deferred to the end of the frame; the object reads as alive until then.
    void destroy();
    bool destroy_pending() const { return m_destroy_pending; }
    // Moves this object (as a root) to the persistent scene, which survives scene loads.
    void keep_across_loads();

private:
    friend class Engine;
    friend class Scene;

    void attach(std::unique_ptr<Component> component);
    void refresh_active(bool parent_active);
    void run_destroy_hooks();
    std::unique_ptr<Object> detach();
    void adopt(std::unique_ptr<Object> child, std::size_t index);

    Engine* m_engine;
    std::string m_name;
    std::string m_tag;
    Scene* m_scene = nullptr; // set on roots only
    Object* m_parent = nullptr;
    std::vector<std::unique_ptr<Object>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    Vec3 m_local_position;
    float m_local_rotation = 0;
    Vec3 m_local_scale = Vec3::one();
    bool m_active_self = true;
    bool m_active_in_hierarchy = false;
    bool m_hidden = false;
    int m_layer = 0;
    bool m_destroy_pending = false;
};

template <class T>
T* Component::get_component() const {
    return m_object->get_component<T>();
}

} // namespace platform
