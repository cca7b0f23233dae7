#pragma once
// Scenes and templates, both registered by name with a builder that makes their objects (what
// an editor would store). A template's prototype is built once, inactive and outside every
// loaded scene, so its field values can be read; instantiation runs the builder again.

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "object.h"
#include "result.h"

namespace platform {

class Scene {
public:
    Scene(std::string name, bool loaded) : m_name(std::move(name)), m_loaded(loaded) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return m_name; }
    // Loaded scenes are the ones the game sees; the template store is not one.
    bool loaded() const { return m_loaded; }
    std::span<const std::unique_ptr<Object>> roots() const { return m_roots; }
    Object* find_root(std::string_view name) const;
    // A path of object names joined by '/', starting at a root object's name.
    Object* find(std::string_view path) const;

private:
    friend class Object;
    friend class Engine;

    void add_root(std::unique_ptr<Object> object, std::size_t index);
    std::unique_ptr<Object> remove_root(Object& object);

    std::string m_name;
    bool m_loaded;
    std::vector<std::unique_ptr<Object>> m_roots;
};

using SceneBuilder = std::function<void(Engine&)>;
using TemplateBuilder = std::function<void(Object& root)>;

class Template {
public:
    Template(Engine& engine, std::string name, TemplateBuilder builder)
        : m_engine(engine), m_name(std::move(name)), m_builder(std::move(builder)) {}

    const std::string& name() const { return m_name; }
    // The template's own tree, never active: read its values, do not change them.
    Object& prototype() const;
    void build(Object& root) const { m_builder(root); }

private:
    Engine& m_engine;
    std::string m_name;
    TemplateBuilder m_builder;
    mutable Handle<Object> m_prototype;
};

// A reference to a registered template, as scene data holds one. Templates live as long as
// the engine, so a plain pointer cannot dangle within a run.
using TemplateRef = const Template*;

// A scene prepared in the background. Activation waits until it is allowed; the engine then
// activates it at the end of a frame and sets `done`.
struct SceneLoadOperation {
    std::string scene_name;
    bool allow_scene_activation = true;
    bool done = false;
};

} // namespace platform
