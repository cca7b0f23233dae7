/*
 * Runs the game frame by frame and keeps the lists and clocks each frame works from. run_frame()
 * takes in input, events, posts and answers, advances time, then steps components and modules;
 * removals and scene changes come last, when no loop is walking m_components. Destroyed components
 * leave null slots in that list, so the loops go by index and check for null. Trees are built
 * between begin_build() and end_build(), which hold back awake calls until the whole tree is
 * wired. Of the shared state, only m_posts and m_answers are guarded by a mutex.
 */
#include "engine.h"

#include <algorithm>
#include <cassert>

#include "preferences.h"
#include "resources.h"

namespace platform {

namespace {
Engine* g_current = nullptr;
// At the default step of 0.02 s, 50 steps make up one second of game time; run_fixed_steps() skips
// what lies beyond that.
constexpr int kMaxFixedStepsPerFrame = 50;
} // namespace

Engine& Engine::current() {
    assert(g_current && "no engine is running");
    return *g_current;
}

Engine* Engine::current_or_null() {
    return g_current;
}

// The seed is read from m_config, not from config, which has been moved from by then; this relies
// on m_config being declared before m_random. The assets folder goes first in the list of roots,
// ahead of the extra ones.
Engine::Engine(std::unique_ptr<Device> device, EngineConfig config)
    : m_device(std::move(device)), m_config(std::move(config)), m_random(m_config.seed) {
    std::vector<std::filesystem::path> roots{m_config.assets_folder};
    roots.insert(roots.end(), m_config.extra_asset_folders.begin(),
                 m_config.extra_asset_folders.end());
    m_resources = std::make_unique<Resources>(std::move(roots));
    m_preferences = std::make_unique<Preferences>(m_config.data_folder);
    m_time.m_delta_time = static_cast<float>(m_config.time_step);
    m_time.m_step = m_config.time_step;
    m_time.m_fixed_delta_time = m_config.fixed_time_step;
    m_persistent_scene = std::make_unique<Scene>("DontDestroyOnLoad", true);
    m_template_store = std::make_unique<Scene>("Templates", false);
    m_active_scene = std::make_unique<Scene>("Untitled", true);
    // The engine that was current is remembered and put back by the destructor, so engines whose
    // lifetimes overlap must be destroyed in the reverse order of their creation.
    m_previous_current = g_current;
    g_current = this;
}

Engine::~Engine() {
    // Every destroy hook runs before any scene is released, so a hook can still reach objects of
    // the other scenes, the modules and current(). Scenes go before modules because objects may
    // still use a module while they are being destroyed.
    for (auto* scene : {m_active_scene.get(), m_persistent_scene.get(), m_template_store.get()})
        if (scene)
            for (const auto& root : scene->roots())
                root->run_destroy_hooks();
    m_active_scene.reset();
    m_persistent_scene.reset();
    m_template_store.reset();
    m_modules.clear();
    g_current = m_previous_current;
}

Object& Engine::create_object(std::string name, Object* parent) {
    auto object = std::make_unique<Object>(*this, std::move(name));
    Object& ref = *object;
    if (parent) {
        parent->adopt(std::move(object), parent->child_count());
        ref.refresh_active(parent->active_in_hierarchy());
    } else {
        m_active_scene->add_root(std::move(object), m_active_scene->roots().size());
        ref.refresh_active(m_active_scene->loaded());
    }
    return ref;
}

Object& Engine::create_persistent_object(std::string name) {
    auto object = std::make_unique<Object>(*this, std::move(name));
    Object& ref = *object;
    m_persistent_scene->add_root(std::move(object), m_persistent_scene->roots().size());
    ref.refresh_active(true);
    return ref;
}

// Only the outermost end_build() awakes anything. The queue is swapped out before it is walked,
// since an awake() may build further trees and queue more components; the loop goes on until none
// are left. Components destroyed, already awoken or inactive by now are dropped from the queue.
void Engine::end_build() {
    assert(m_build_depth > 0);
    if (--m_build_depth > 0) return;
    while (!m_pending_awake.empty()) {
        std::vector<Component*> batch;
        batch.swap(m_pending_awake);
        for (Component* component : batch) {
            if (component->m_destroyed || component->m_awoken) continue;
            if (!component->object().active_in_hierarchy()) continue;
            awake_component(*component);
        }
    }
}

void Engine::register_component(Component& component) {
    // m_index is the component's slot in m_components; remove_destroyed() renumbers it when it
    // closes the gaps.
    component.m_index = m_components.size();
    m_components.push_back(&component);
}

void Engine::awake_component(Component& component) {
    if (component.m_awoken || component.m_destroyed) return;
    if (m_build_depth > 0) {
        // A component may be reported more than once during a build; it is queued once and keeps
        // its first place, so awake order follows the order of the first reports.
        if (std::find(m_pending_awake.begin(), m_pending_awake.end(), &component) ==
            m_pending_awake.end())
            m_pending_awake.push_back(&component);
        return;
    }
    // Set before the call, so that awake() leading back here does not run twice. awake() may also
    // disable or destroy the component or deactivate its object, hence the fresh checks before
    // enabling.
    component.m_awoken = true;
    component.awake();
    if (component.m_enabled && !component.m_destroyed && component.object().active_in_hierarchy())
        enable_component(component);
}

void Engine::enable_component(Component& component) {
    if (component.m_enable_called || component.m_destroyed) return;
    // m_enable_called pairs the hooks: on_disable() runs only after an on_enable(), and neither
    // runs twice in a row. It changes before the hook is called, so a hook that toggles its own
    // component sees the new state.
    component.m_enable_called = true;
    component.on_enable();
}

void Engine::disable_component(Component& component) {
    if (!component.m_enable_called) return;
    component.m_enable_called = false;
    component.on_disable();
}

bool Engine::is_in_loaded_scene(const Component& component) const {
    const Scene* scene = component.object().scene();
    return scene && scene->loaded();
}

void Engine::set_target_frame_rate(int fps) {
    m_time.m_target_frame_rate = fps;
    m_device->set_target_frame_rate(fps);
}

void Engine::register_template(std::string name, TemplateBuilder builder) {
    // The key is a copy because name is moved from on the right side of the assignment, which is
    // evaluated first. Registering a name again destroys the earlier Template.
    std::string key = name;
    m_templates[key] = std::make_unique<Template>(*this, std::move(name), std::move(builder));
}

Result<TemplateRef> Engine::find_template(std::string_view name) const {
    auto it = m_templates.find(name);
    if (it == m_templates.end()) return Error{"unknown template \"" + std::string(name) + "\""};
    return TemplateRef{it->second.get()};
}

std::vector<std::string> Engine::template_names() const {
    std::vector<std::string> names;
    names.reserve(m_templates.size());
    for (const auto& [name, tmpl] : m_templates)
        names.push_back(name);
    return names;
}

Object& Engine::build_prototype(const Template& tmpl) {
    auto object = std::make_unique<Object>(*this, tmpl.name());
    Object& root = *object;
    // Prototypes live in the template store, which for_each_loaded_scene() leaves out, so searches
    // by tag or component do not find them.
    m_template_store->add_root(std::move(object), m_template_store->roots().size());
    begin_build();
    tmpl.build(root);
    end_build();
    return root;
}

Object& Engine::instantiate(const Template& tmpl, Object* parent) {
    begin_build();
    Object& root = create_object(tmpl.name(), parent);
    tmpl.build(root);
    // Placed after the builder, which may have moved the root, and before end_build(), so that
    // awake() already sees the final position, unless an outer build is still open.
    root.set_position({0, 0, 0});
    end_build();
    return root;
}

void Engine::register_scene(std::string name, SceneBuilder builder) {
    m_scene_builders[std::move(name)] = std::move(builder);
}

bool Engine::has_scene(std::string_view name) const {
    return m_scene_builders.find(name) != m_scene_builders.end();
}

Status Engine::open_first_scene(const std::string& name) {
    if (!has_scene(name)) return Error{"unknown scene \"" + name + "\""};
    activate_scene(name);
    return Ok{};
}

Status Engine::load_scene(const std::string& name) {
    if (!has_scene(name)) return Error{"unknown scene \"" + name + "\""};
    // Only the name is kept. A second call in the same frame replaces the first, and the scene
    // that is running stays whole until perform_scene_change().
    m_pending_scene = name;
    return Ok{};
}

Result<std::shared_ptr<SceneLoadOperation>> Engine::load_scene_async(const std::string& name) {
    if (!has_scene(name)) return Error{"unknown scene \"" + name + "\""};
    m_pending_async = std::make_shared<SceneLoadOperation>();
    m_pending_async->scene_name = name;
    // No building happens here: the scene's builder runs in activate_scene() once the caller has
    // set this flag to true. A later call takes the place of an operation still waiting.
    m_pending_async->allow_scene_activation = false;
    return m_pending_async;
}

bool Engine::scene_change_pending() const {
    return !m_pending_scene.empty() || m_pending_async != nullptr;
}

Object* Engine::find_object(std::string_view path) const {
    if (Object* found = m_active_scene->find(path)) return found;
    return m_persistent_scene->find(path);
}

std::vector<Object*> Engine::find_objects_with_tag(std::string_view tag) const {
    std::vector<Object*> found;
    // The lambda receives itself as an argument so that it can recurse. An inactive object ends
    // the descent, since nothing below it can be active; matches come out parent before child.
    auto visit = [&](auto& self, Object& object) -> void {
        if (!object.active_in_hierarchy()) return;
        if (object.tag() == tag) found.push_back(&object);
        for (std::size_t i = 0; i < object.child_count(); ++i)
            self(self, object.child(i));
    };
    for_each_loaded_scene([&](const Scene& scene) {
        for (const auto& root : scene.roots())
            visit(visit, *root);
    });
    return found;
}

void Engine::post(std::function<void()> work) {
    std::lock_guard lock(m_post_mutex);
    m_posts.push_back(std::move(work));
}

void Engine::post_answer(OutsideAnswer answer) {
    std::lock_guard lock(m_post_mutex);
    m_answers.push_back(answer);
}

void Engine::set_answer_handler(AnswerKind kind, const void* owner,
                                std::function<void(const OutsideAnswer&)> handler) {
    m_answer_handlers[kind] = {owner, std::move(handler)};
}

void Engine::remove_answer_handler(AnswerKind kind, const void* owner) {
    // The owner is compared so that a late removal by a former owner leaves the handler of its
    // successor in place.
    if (auto found = m_answer_handlers.find(kind);
        found != m_answer_handlers.end() && found->second.owner == owner)
        m_answer_handlers.erase(found);
}

void Engine::queue_application_event(ApplicationEvent event) {
    m_app_events.push_back(event);
}

void Engine::quit() {
    queue_application_event(ApplicationEvent::Quit);
}

void Engine::open_url(const std::string& address) {
    trace("url", {{"address", address}});
    m_device->open_url(address);
}

void Engine::trace(std::string_view event, const nlohmann::ordered_json& fields) {
    m_device->trace(m_time.m_frame, event, fields);
}

void Engine::trace(std::string_view event) {
    static const nlohmann::ordered_json kNoFields = nlohmann::ordered_json::object();
    m_device->trace(m_time.m_frame, event, kNoFields);
}

void Engine::dispatch_application_event(ApplicationEvent event) {
    // The count is taken before the loop: components created by a handler do not get this event.
    // Indexing also stays valid when such a creation makes the vector reallocate.
    std::size_t count = m_components.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = m_components[i];
        if (!c || !c->m_awoken || !c->is_active_and_enabled() || !is_in_loaded_scene(*c)) continue;
        switch (event) {
        case ApplicationEvent::Background:
            c->on_application_background();
            break;
        case ApplicationEvent::Foreground:
            c->on_application_foreground();
            break;
        case ApplicationEvent::Quit:
            c->on_application_quit();
            break;
        }
    }
    // The device is asked to quit only after every handler has run. run_frame() then sees
    // m_quit_done and leaves at once, skipping any remaining events and the rest of the frame.
    if (event == ApplicationEvent::Quit) {
        trace("quit");
        m_quit_done = true;
        m_device->request_quit();
    }
}

void Engine::drain_posts() {
    {
        std::lock_guard lock(m_post_mutex);
        if (m_posts.empty()) return;
        // The work runs outside the lock, so it may call post() without deadlock; what it posts
        // lands in the emptied m_posts and waits for the next frame.
        std::swap(m_posts, m_posts_running);
    }
    for (auto& work : m_posts_running)
        work();
    m_posts_running.clear();
}

// The one point where the outside world's answers enter the frame: the hook sees them first.
void Engine::hear_answers() {
    {
        std::lock_guard lock(m_post_mutex);
        std::swap(m_answers, m_answers_heard);
    }
    // The hook is called even when no answer came, so that it can put in recorded ones. An answer
    // whose kind has no handler is dropped.
    if (m_frame_input_hook) m_frame_input_hook->frame_answers(m_answers_heard);
    for (const OutsideAnswer& answer : m_answers_heard)
        if (auto handler = m_answer_handlers.find(answer.kind); handler != m_answer_handlers.end())
            std::function<void(const OutsideAnswer&)>(handler->second.hear)(answer); // may go
    m_answers_heard.clear();
}

void Engine::run_fixed_steps() {
    double step = m_time.m_fixed_delta_time;
    // m_fixed_time is the time of the next step due; the small tolerance keeps rounding from
    // delaying a step by a frame. If time jumps from 0 to 5 s with 0.02 steps, 50 steps bring
    // m_fixed_time from 0.02 to 1.02, and the line after the loop then moves it to 5.02.
    for (int n = 0; n < kMaxFixedStepsPerFrame && m_fixed_time <= m_time.m_time + 1e-9; ++n) {
        m_fixed_time += step;
        std::size_t count = m_components.size();
        for (std::size_t i = 0; i < count; ++i) {
            Component* c = m_components[i];
            // Fixed steps come before the start() calls of a frame, so a new component gets its
            // first fixed_update() in a later frame than its start().
            if (c && c->m_started && c->m_enable_called && c->object().active_in_hierarchy())
                c->fixed_update();
        }
    }
    if (m_fixed_time <= m_time.m_time) m_fixed_time = m_time.m_time + step; // hitch: skip ahead
}

void Engine::run_starts_and_updates() {
    std::size_t count = m_components.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = m_components[i];
        if (c && !c->m_started && c->m_enable_called && c->object().active_in_hierarchy()) {
            c->m_started = true;
            c->start();
        }
    }
    for (std::size_t m = 0; m < m_modules.size(); ++m)
        m_modules[m]->pointer_events();
    // Counted again because start() and pointer events may have added components. Those have not
    // started, so the check on m_started passes over them and they start and update together in
    // the next frame.
    count = m_components.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = m_components[i];
        if (c && c->m_started && c->m_enable_called && c->object().active_in_hierarchy())
            c->update();
    }
}

void Engine::destroy_now(Object& object) {
    // The hooks run while the object is still in its tree; detach() then hands over ownership, and
    // the object is freed when owned goes out of scope.
    object.run_destroy_hooks();
    std::unique_ptr<Object> owned = object.detach();
}

void Engine::remove_destroyed() {
    // Destroy hooks may queue more objects, so batches are taken until none are left. A handle
    // gives null when its object has already gone, for instance along with a parent earlier in the
    // batch.
    while (!m_pending_destroy.empty()) {
        std::vector<Handle<Object>> batch;
        batch.swap(m_pending_destroy);
        for (Handle<Object> handle : batch)
            if (Object* object = handle.get()) destroy_now(*object);
    }
    if (m_components_removed) {
        // Closing the gaps keeps creation order but shifts slots, so this must not run while a
        // loop is indexing m_components.
        m_components.erase(std::remove(m_components.begin(), m_components.end(), nullptr),
                           m_components.end());
        for (std::size_t i = 0; i < m_components.size(); ++i)
            m_components[i]->m_index = i;
        m_components_removed = false;
    }
}

void Engine::activate_scene(const std::string& name) {
    // Modules hear of the change while the old scene is still whole, and all destroy hooks run
    // before the first object is freed.
    for (std::size_t m = 0; m < m_modules.size(); ++m)
        m_modules[m]->before_scene_change();
    for (const auto& root : m_active_scene->roots())
        root->run_destroy_hooks();
    // Released before the new scene is made, so m_active_scene is null while the old objects are
    // being destroyed; for_each_loaded_scene() allows for that. The name must be registered, as
    // the lookup below is not checked; the public entry points check it.
    m_active_scene.reset();
    m_active_scene = std::make_unique<Scene>(name, true);
    begin_build();
    m_scene_builders.find(name)->second(*this);
    end_build();
    trace("scene", {{"name", name}});
}

void Engine::perform_scene_change() {
    if (!m_pending_scene.empty()) {
        // Taken out before activation, so that a load_scene() call made while the new scene is
        // being built is kept for the next change instead of being cleared.
        std::string name = std::exchange(m_pending_scene, {});
        activate_scene(name);
    }
    if (m_pending_async && m_pending_async->allow_scene_activation) {
        std::shared_ptr<SceneLoadOperation> operation = std::move(m_pending_async);
        activate_scene(operation->scene_name);
        operation->done = true;
    }
    // Destroy hooks and awake() calls of the change may have queued objects, and the old scene's
    // components have left gaps; both are cleared before the next frame.
    remove_destroyed();
}

void Engine::run_frame(FrameInput& input, double time_step) {
    const float dt = static_cast<float>(time_step);
    // 1. Input, application events, posts.
    if (m_frame_input_hook)
        m_frame_input_hook->frame_input(m_first_frame ? 0 : m_time.m_frame + 1, input, m_app_events,
                                        time_step);
    m_input.set_frame(input);
    if (!m_app_events.empty()) {
        std::vector<ApplicationEvent> events;
        // Swapped out so that an event queued by a handler waits for the next frame.
        events.swap(m_app_events);
        for (ApplicationEvent event : events) {
            dispatch_application_event(event);
            if (m_quit_done) return;
        }
    }
    drain_posts();
    hear_answers();
    if (m_pause_requested != m_paused) {
        m_paused = m_pause_requested;
        trace("pause", {{"op", m_paused ? "begin" : "end"}});
    }

    // 2. Time. The clocks are frame counts times the step, so they do not drift.
    if (m_first_frame) {
        m_first_frame = false;
        m_time.m_base_frame = 0;
        m_time.m_base_time = 0;
        m_time.m_unscaled_base_frame = 0;
        m_time.m_unscaled_base_time = 0;
    } else {
        ++m_time.m_frame;
        // A new step length starts a new base, so frames already counted keep their old length.
        // With frame 10 at 0.2 s and the step going from 0.02 to 0.01, frame 11 gets base time 0.2
        // and base frame 10, which gives 0.21.
        if (time_step != m_time.m_step) {
            m_time.m_base_time = m_time.m_time;
            m_time.m_base_frame = m_time.m_frame - 1;
            m_time.m_paused_since_base = 0;
            m_time.m_unscaled_base_time = m_time.m_unscaled_time;
            m_time.m_unscaled_base_frame = m_time.m_frame - 1;
        }
        // A paused frame is subtracted from the game clock but not from the unscaled one. Game
        // time therefore holds, and fixed steps have nothing to catch up on after the pause.
        if (m_paused) ++m_time.m_paused_since_base;
    }
    m_time.m_step = time_step;
    m_time.m_unscaled_time =
        m_time.m_unscaled_base_time +
        static_cast<double>(m_time.m_frame - m_time.m_unscaled_base_frame) * time_step;
    m_time.m_time = m_time.m_base_time + static_cast<double>(m_time.m_frame - m_time.m_base_frame -
                                                             m_time.m_paused_since_base) *
                                             time_step;
    // Leaving here keeps m_delta_time at the value of the last frame that was not paused.
    if (m_paused) {
        run_paused_frame();
        return;
    }
    m_time.m_delta_time = dt;
    m_scheduler.begin_frame(m_time.m_frame, m_time.m_time);
    for (std::size_t m = 0; m < m_modules.size(); ++m)
        m_modules[m]->after_time_advance(dt);

    // 3. Fixed steps.
    run_fixed_steps();

    // 4. First-frame hooks, pointer events, per-frame hooks.
    run_starts_and_updates();

    // 5. Timed sequences.
    m_scheduler.resume_frame_waits();

    // 6. Tweens and animations.
    for (std::size_t m = 0; m < m_modules.size(); ++m)
        m_modules[m]->animate(dt);

    // 7. Render.
    for (std::size_t m = 0; m < m_modules.size(); ++m)
        m_modules[m]->render();

    // 8. End of frame.
    m_scheduler.resume_end_of_frame();

    // 9. Removals and scene loads.
    remove_destroyed();
    // Objects destroyed during the frame have gone by now, so their hooks ran with the old scene
    // still in place.
    perform_scene_change();
}

// No component is started or updated here, so one created during a pause gets its start() in the
// first frame after it.
void Engine::run_paused_frame() {
    for (std::size_t m = 0; m < m_modules.size(); ++m)
        m_modules[m]->pointer_events();
    for (std::size_t m = 0; m < m_modules.size(); ++m)
        m_modules[m]->paused_step();
    for (std::size_t m = 0; m < m_modules.size(); ++m)
        m_modules[m]->render();
    remove_destroyed();
}

} // namespace platform
