#pragma once
// The engine: owns the scenes, the objects, the scheduler of timed sequences, the clock, the
// frame's input and the services, and runs one frame at a time. Backends drive it.
//
// One frame, in this fixed order:
//   1. the frame's input and application events are set; main-thread posts are drained; the
//      outside world's answers are heard (journal.h)
//   2. time advances (modules' after-time step: the audio mixer)
//   3. fixed steps
//   4. first-frame hooks of new components, then UI pointer events, then per-frame hooks in
//      creation order
//   5. sequences waiting for the next frame, for seconds or until a condition resume
//   6. tweens and animations advance (modules' animate step)
//   7. render (modules' render step; desktop only)
//   8. sequences waiting for the end of the frame resume
//   9. destroyed objects are removed; a scene load takes place
//
// While the application is paused (a full-screen ad covers it, as a phone pauses it) frames go
// on for the backend, but the game stands still: game time holds, and steps 2 to 6 and 8 are
// left out except that the UI's pointer events (the touches go to whatever covers the game)
// and the modules' paused step run; the frame renders and objects destroyed meanwhile go, but
// a scene load waits. Posts are drained and answers heard as ever. A change of the paused state
// takes effect at the start of the next frame.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <typeindex>
#include <vector>

#include "device.h"
#include "input.h"
#include "journal.h"
#include "object.h"
#include "scene.h"
#include "sequence.h"

namespace platform {

class Resources;
class Preferences;

struct EngineConfig {
    std::filesystem::path assets_folder;
    // Further read-only roots searched after the assets folder (generated sounds and music).
    std::vector<std::filesystem::path> extra_asset_folders;
    std::filesystem::path data_folder;
    // Build-wide identifiers and service settings chosen for this run (may be empty).
    std::filesystem::path settings_file;
    double time_step = 0.02;
    float fixed_time_step = 0.02f;
    std::uint32_t seed = 0;
    // The back key is the system's back gesture (a phone, a browser's history), which players
    // use to go one step back rather than to leave: a back that would quit asks first.
    bool back_asks_before_quitting = false;
};

class Time {
public:
    // Game time of this frame in seconds, kept exactly (a frame count times the step). It
    // holds while the application is paused.
    double time() const { return m_time; }
    // The same clock counting paused frames too: for what runs while the game is paused.
    double unscaled_time() const { return m_unscaled_time; }
    // This frame's time step as game code reads it.
    float delta_time() const { return m_delta_time; }
    float fixed_delta_time() const { return m_fixed_delta_time; }
    std::uint64_t frame_count() const { return m_frame; }
    int target_frame_rate() const { return m_target_frame_rate; }

private:
    friend class Engine;
    double m_time = 0;
    double m_base_time = 0;
    std::uint64_t m_base_frame = 0;
    std::uint64_t m_paused_since_base = 0; // paused frames since m_base_frame
    double m_unscaled_time = 0;
    double m_unscaled_base_time = 0;
    std::uint64_t m_unscaled_base_frame = 0;
    float m_delta_time = 0.02f;
    double m_step = 0.02;
    float m_fixed_delta_time = 0.02f;
    std::uint64_t m_frame = 0;
    int m_target_frame_rate = -1;
};

// Engine-level services that take part in the frame (UI events, tweens, animation, audio,
// rendering). Each library adds its own once and finds it again by type.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void after_time_advance(float /*dt*/) {}
    virtual void pointer_events() {}
    virtual void animate(float /*dt*/) {}
    virtual void render() {}
    virtual void before_scene_change() {}
    // Once a frame while the application is paused, after the pointer events.
    virtual void paused_step() {}
    // Finish background work now, so its results land in a fixed frame. Deterministic runs
    // (the headless backend) call it before every frame; the desktop never does.
    virtual void settle() {}
    // The same, giving up at `deadline`: false when work was still running then. Modules whose
    // work may take long (downloads) bound it; the others settle as above.
    virtual bool settle_until(std::chrono::steady_clock::time_point /*deadline*/) {
        settle();
        return true;
    }
};

enum class ApplicationEvent { Background, Foreground, Quit };

// Sees, and may replace, each frame's input before anything reads it: replays are recorded and
// played back here. One hook at a time.
class FrameInputHook {
public:
    virtual ~FrameInputHook() = default;
    // At the very start of frame number `frame` (what Time::frame_count() reads during it),
    // before its application events are dispatched; `events` may be changed too.
    virtual void frame_input(std::uint64_t frame, FrameInput& input,
                             std::vector<ApplicationEvent>& events, double time_step) = 0;
    // A driver pressed this UI element between frames (the script's click).
    virtual void driver_click(const Object& /*element*/) {}
    // The outside world's answers to be heard in this frame (just after frame_input), in the
    // order they came; may be changed.
    virtual void frame_answers(std::vector<OutsideAnswer>& /*answers*/) {}
    // An answer the outside world gives at once: what the game hears in its place.
    virtual OutsideAnswer answer_now(const OutsideAnswer& live) { return live; }
    // Whether the answers the game hears are recorded ones: no request goes out to the world
    // then (no video is shown).
    virtual bool answers_played_back() const { return false; }
};

class Engine {
public:
    Engine(std::unique_ptr<Device> device, EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that is running on this thread; game code that has no object at hand (the
    // singleton lookup) reaches the engine through it.
    static Engine& current();
    static Engine* current_or_null();

    Device& device() { return *m_device; }
    const EngineConfig& config() const { return m_config; }
    Time& time() { return m_time; }
    const Input& input() const { return m_input; }
    Resources& resources() { return *m_resources; }
    Preferences& preferences() { return *m_preferences; }
    Scheduler& scheduler() { return m_scheduler; }
    std::mt19937& random() { return m_random; }

    // Objects. A new object goes to the root of the active scene, or under `parent`.
    Object& create_object(std::string name, Object* parent = nullptr);
    Object& create_persistent_object(std::string name);
    // Components added while a build is open are awoken together when the outermost build
    // closes, so the builder can wire references first.
    void begin_build() { ++m_build_depth; }
    void end_build();
    void set_target_frame_rate(int fps);

    // Templates.
    void register_template(std::string name, TemplateBuilder builder);
    Result<TemplateRef> find_template(std::string_view name) const;
    // Every registered template's name, in name order (tools and tests list them).
    std::vector<std::string> template_names() const;
    // A new copy of the template's tree, named as the template, under `parent` (or at the root
    // of the active scene), at world position zero; active if the template's root is.
    Object& instantiate(const Template& tmpl, Object* parent = nullptr);
    Scene& template_store() { return *m_template_store; }

    // Scenes.
    void register_scene(std::string name, SceneBuilder builder);
    bool has_scene(std::string_view name) const;
    // Opens the first scene before any frame has run (the application's boot).
    Status open_first_scene(const std::string& name);
    // Replaces the active scene at the end of this frame.
    Status load_scene(const std::string& name);
    // Prepares the scene; it is activated at the end of the first frame in which activation
    // is allowed.
    Result<std::shared_ptr<SceneLoadOperation>> load_scene_async(const std::string& name);
    Scene* active_scene() const { return m_active_scene.get(); }
    Scene& persistent_scene() { return *m_persistent_scene; }
    bool scene_change_pending() const;
    // Loaded scenes: the active one and the persistent one.
    template <class F>
    void for_each_loaded_scene(F&& f) const {
        if (m_active_scene) f(*m_active_scene);
        f(*m_persistent_scene);
    }
    // The first active component of type T in the loaded scenes, in creation order.
    template <class T>
    T* find_component() const {
        for (Component* c : m_components)
            if (c && !c->m_destroyed)
                if (auto* t = dynamic_cast<T*>(c); t && is_in_loaded_scene(*c))
                    if (c->object().active_in_hierarchy()) return t;
        return nullptr;
    }
    // Active objects of the loaded scenes that carry `tag`.
    std::vector<Object*> find_objects_with_tag(std::string_view tag) const;
    // Finds an object by path, "Root/Child/...", in the active scene, then the persistent one.
    Object* find_object(std::string_view path) const;

    // Modules.
    template <class T>
    T& module() {
        auto it = m_module_index.find(typeid(T));
        if (it != m_module_index.end()) return static_cast<T&>(*m_modules[it->second]);
        // Modules are stepped by index, so one may be added while another runs.
        m_module_index.emplace(typeid(T), m_modules.size());
        m_modules.push_back(std::make_unique<T>(*this));
        return static_cast<T&>(*m_modules.back());
    }

    // Thread-safe: runs `work` on the main thread at the start of the next frame.
    void post(std::function<void()> work);
    // Thread-safe: an answer of the outside world, heard at the start of the next frame by the
    // handler of its kind, through the frame-input hook (see journal.h).
    void post_answer(OutsideAnswer answer);
    // Main thread: who hears the answers of `kind` (one handler a kind, the last set); `owner`
    // removes it again, unless another has taken its place.
    void set_answer_handler(AnswerKind kind, const void* owner,
                            std::function<void(const OutsideAnswer&)> handler);
    void remove_answer_handler(AnswerKind kind, const void* owner);
    // Main thread: an answer the outside world gives at once, through the frame-input hook.
    OutsideAnswer answer_now(const OutsideAnswer& live) {
        return m_frame_input_hook ? m_frame_input_hook->answer_now(live) : live;
    }
    bool answers_played_back() const {
        return m_frame_input_hook && m_frame_input_hook->answers_played_back();
    }
    // Backends: the application goes to the background, returns, or quits (next frame).
    void queue_application_event(ApplicationEvent event);
    bool quit_done() const { return m_quit_done; }
    // Null removes the hook.
    void set_frame_input_hook(FrameInputHook* hook) { m_frame_input_hook = hook; }
    FrameInputHook* frame_input_hook() const { return m_frame_input_hook; }
    // Game code: ask the application to quit (its quit handlers run in the next frame).
    void quit();
    // Pauses or resumes the application from the next frame on (see the frame order above).
    void set_paused(bool paused) { m_pause_requested = paused; }
    bool paused() const { return m_paused; }
    void open_url(const std::string& address);

    void trace(std::string_view event, const nlohmann::ordered_json& fields);
    void trace(std::string_view event);

    // The game answered this frame's input (a note was judged): a host that measures how long
    // input takes to be answered listens here.
    void input_answered() {
        if (on_input_answered) on_input_answered();
    }
    std::function<void()> on_input_answered;

    // Every module's settle(): see EngineModule.
    void settle_background_work() {
        for (std::size_t m = 0; m < m_modules.size(); ++m)
            m_modules[m]->settle();
    }
    // Every module's settle_until(deadline); false when one gave up at the deadline.
    bool settle_background_work(std::chrono::steady_clock::time_point deadline) {
        for (std::size_t m = 0; m < m_modules.size(); ++m)
            if (!m_modules[m]->settle_until(deadline)) return false;
        return true;
    }
    // Runs one whole frame with this input and time step.
    // The step is exact (1/fps); game code reads it as a 32-bit float.
    void run_frame(FrameInput& input, double time_step);
    std::size_t live_object_count() const { return m_live_objects; }

private:
    friend class Object;
    friend class Component;
    friend class Template;

    void register_component(Component& component);
    void awake_component(Component& component);
    void enable_component(Component& component);
    void disable_component(Component& component);
    bool is_in_loaded_scene(const Component& component) const;
    void dispatch_application_event(ApplicationEvent event);
    void drain_posts();
    void hear_answers();
    void run_fixed_steps();
    void run_starts_and_updates();
    void run_paused_frame();
    void remove_destroyed();
    void perform_scene_change();
    void activate_scene(const std::string& name);
    void destroy_now(Object& object);
    Object& build_prototype(const Template& tmpl);

    std::unique_ptr<Device> m_device;
    EngineConfig m_config;
    Time m_time;
    Input m_input;
    std::unique_ptr<Resources> m_resources;
    std::unique_ptr<Preferences> m_preferences;
    Scheduler m_scheduler;
    std::mt19937 m_random;

    std::map<std::string, SceneBuilder, std::less<>> m_scene_builders;
    std::map<std::string, std::unique_ptr<Template>, std::less<>> m_templates;
    std::unique_ptr<Scene> m_active_scene;
    std::unique_ptr<Scene> m_persistent_scene;
    std::unique_ptr<Scene> m_template_store;
    std::string m_pending_scene;
    std::shared_ptr<SceneLoadOperation> m_pending_async;

    std::vector<Component*> m_components; // creation order; null where destroyed
    std::vector<Component*> m_pending_awake;
    std::vector<Handle<Object>> m_pending_destroy;
    bool m_components_removed = false;
    std::size_t m_live_objects = 0;
    int m_build_depth = 0;
    double m_fixed_time = 0;

    std::vector<std::unique_ptr<EngineModule>> m_modules;
    std::map<std::type_index, std::size_t> m_module_index;

    std::mutex m_post_mutex;
    std::vector<std::function<void()>> m_posts;
    std::vector<std::function<void()>> m_posts_running;
    std::vector<OutsideAnswer> m_answers; // guarded by m_post_mutex
    std::vector<OutsideAnswer> m_answers_heard;
    struct AnswerHandler {
        const void* owner;
        std::function<void(const OutsideAnswer&)> hear;
    };
    std::map<AnswerKind, AnswerHandler> m_answer_handlers;
    std::vector<ApplicationEvent> m_app_events;
    bool m_quit_done = false;
    bool m_first_frame = true;
    FrameInputHook* m_frame_input_hook = nullptr;
    bool m_paused = false;
    bool m_pause_requested = false;
    Engine* m_previous_current = nullptr;
};

} // namespace platform
