#include "platform/local/local_ad_network.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/local/ad_panel.h"
#include "platform/threads.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"

namespace platform {

namespace {

// Calls handlers, one batch at a time, in the order they were handed over. Without threads it
// calls them at once, on the main thread.
class EventThread {
public:
    EventThread() {
        if constexpr (kThreadsAvailable) m_thread = std::thread([this] { run(); });
    }
    ~EventThread() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    EventThread(const EventThread&) = delete;
    EventThread& operator=(const EventThread&) = delete;

    void post(std::function<void()> work) {
        if constexpr (!kThreadsAvailable) {
            work();
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(work));
        }
        m_wake.notify_one();
    }

    // An empty queue is not enough, since run() removes a batch before calling it; m_busy covers
    // that gap. A handler must not call this: its own batch keeps m_busy set, so the wait would
    // never end.
    void wait_until_idle() {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }

private:
    void run() {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop) return; // what is left would reach ads that are going away
            // The batch leaves the queue before the lock is released, so post() may change the
            // deque while the batch runs.
            std::function<void()> work = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
            // Handlers run without this lock, so post() does not block behind a slow one.
            lock.unlock();
            work();
            lock.lock();
            m_busy = false;
            if (m_queue.empty()) m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread; // started last, once everything above exists
};

// An ad's handlers, called on the worker thread. Replacing or detaching them takes the same
// lock as a call, so once set_handlers() or the ad's destructor returns, the old handlers are
// never called again.
template <class Handlers>
class HandlerSlot {
public:
    void set(Handlers handlers) {
        std::lock_guard lock(m_mutex);
        m_handlers = std::move(handlers);
    }
    // Clearing the handlers also releases what they captured; the flag makes calls still queued
    // for this ad do nothing.
    void detach() {
        std::lock_guard lock(m_mutex);
        m_handlers = {};
        m_attached = false;
    }
    template <class Call>
    void raise(Call call) {
        // The lock is held for the whole call and is not recursive, so a handler must not replace
        // its own ad's handlers or destroy its ad.
        std::lock_guard lock(m_mutex);
        if (m_attached) call(m_handlers);
    }

private:
    std::mutex m_mutex;
    Handlers m_handlers;
    bool m_attached = true;
};

// A load goes from Idle through Loading to Loaded, or back to Idle when it fails. A shown ad goes
// to Showing, then an interstitial ends as Spent while the rewarded video returns to Idle. A
// banner stays at Loaded.
enum class UnitStatus { Idle, Loading, Loaded, Showing, Spent };

// One ad as the network keeps it. `status` and `alive` belong to the main thread.
template <class Handlers>
struct Unit {
    Unit(std::string format_name, std::string id)
        : format(std::move(format_name)), unit_id(std::move(id)) {}
    std::string format;
    std::string unit_id;
    UnitStatus status = UnitStatus::Idle;
    bool alive = true;
    // The part of a unit that both threads use, which is why it carries its own lock.
    HandlerSlot<Handlers> handlers;
};

using BannerUnit = Unit<BannerHandlers>;
using InterstitialUnit = Unit<InterstitialHandlers>;
using RewardedUnit = Unit<RewardedVideoHandlers>;

// A smart banner is 32, 50 or 90 density-independent pixels tall by the screen's height;
// a phone screen is taken as 360 such pixels wide.
float smart_banner_height(ScreenSize screen) {
    // For a 1080 by 1920 screen the density is 1080 / 360 = 3 and the height 1920 / 3 = 640, which
    // falls in the 50 band, so the banner is 50 * 3 = 150 pixels tall. Screens narrower than 360
    // count as density 1. The limits belong to the lower band: exactly 400 still gives 32.
    const float density = std::max(1.0f, static_cast<float>(screen.width) / 360.0f);
    const float height = static_cast<float>(screen.height) / density;
    const float dp = height <= 400 ? 32.0f : height <= 720 ? 50.0f : 90.0f;
    return dp * density;
}

// Game times are sums of exact steps read back as doubles; this absorbs their last bits.
constexpr double kTimeTolerance = 1e-9;

template <class Answer>
Answer answer_or(Result<Answer> parsed, Answer fallback) {
    return parsed ? *parsed : fallback;
}

} // namespace

// What the network and the ad objects it handed out share. Main thread only, except the event
// thread, which only calls handlers.
class LocalAdNetwork::State {
public:
    State(Engine& engine, const LocalServiceSettings& settings)
        : rewarded(answer_or(parse_rewarded_answer(settings.adRewarded), RewardedAnswer::Reward)),
          interstitial(answer_or(parse_interstitial_answer(settings.adInterstitial),
                                 InterstitialAnswer::Loaded)),
          m_engine(engine), m_settings(settings), m_panel(engine) {}
    ~State() {
        if (m_covering) m_engine.set_paused(false);
    }

    // Set from the settings; the headless `ad` commands change them later.
    RewardedAnswer rewarded;
    InterstitialAnswer interstitial;
    bool initialized = false;
    std::string app_id;
    FullScreenPause pause = FullScreenPause::KeepRunning;

    Engine& engine() { return m_engine; }
    const LocalServiceSettings& settings() const { return m_settings; }

    // `extra` is null by default and is then skipped. Its fields come after `format` and `op`, but
    // a field with one of those names would replace the value.
    void trace(const std::string& format, const char* op, nlohmann::ordered_json extra = {}) {
        nlohmann::ordered_json fields = {{"format", format}, {"op", op}};
        if (extra.is_object()) fields.update(extra);
        m_engine.trace("ad", std::move(fields));
    }

    // Runs `work` on the main thread in the first pump at or after `delay` seconds from now.
    // The clock goes on while the application is paused, as an ad on a phone plays on.
    void schedule(double delay, std::function<void()> work) {
        m_jobs.push_back({now() + delay, m_next_order++, std::move(work)});
    }
    double now() const { return m_engine.time().unscaled_time(); }

    // A full-screen ad covers the application, paused if the game asked for that, until
    // end_full_screen(); `close` is what the panel's close button (or the back key) does.
    void begin_full_screen(AdPanel::Kind kind, double length, std::function<void()> close) {
        m_panel.show(kind, close);
        m_close = std::move(close);
        m_end_time = now() + length;
        m_covering = true;
        if (pause == FullScreenPause::Pause) m_engine.set_paused(true);
    }
    void end_full_screen() {
        if (!m_covering) return;
        m_covering = false;
        m_close = nullptr;
        m_panel.hide();
        m_engine.set_paused(false);
    }

    // Hands handler calls to the event thread.
    template <class Handlers, class Call>
    void raise(const std::shared_ptr<Unit<Handlers>>& unit, Call call) {
        // The queued call keeps the unit alive, and it looks up the handlers only when it runs, so
        // it reaches those set at that moment.
        m_events.post([unit, call] { unit->handlers.raise(call); });
    }

    void pump(double now) {
        // The back key closes the ad as on a phone, while it is the ad that has the input.
        if (m_covering && m_engine.paused() && m_engine.input().back_key_down() && m_close) {
            auto close = m_close;
            close();
        }
        if (m_covering) {
            const auto left = static_cast<long>(std::ceil(std::max(0.0, m_end_time - now) - 1e-6));
            m_panel.set_seconds_left(left);
        }
        // A job may schedule another one due at once; it runs in this same pump.
        while (true) {
            auto due =
                std::min_element(m_jobs.begin(), m_jobs.end(), [](const Job& a, const Job& b) {
                    return a.due != b.due ? a.due < b.due : a.order < b.order;
                });
            if (due == m_jobs.end() || due->due > now + kTimeTolerance) return;
            std::function<void()> work = std::move(due->work);
            m_jobs.erase(due);
            work();
        }
    }

    // Covers the calls already handed over; jobs that are not yet due are not waited for.
    void wait_until_idle() { m_events.wait_until_idle(); }

private:
    struct Job {
        double due;
        std::uint64_t order;
        std::function<void()> work;
    };

    Engine& m_engine;
    LocalServiceSettings m_settings;
    std::vector<Job> m_jobs;
    std::uint64_t m_next_order = 0;
    AdPanel m_panel;
    bool m_covering = false;
    std::function<void()> m_close;
    double m_end_time = 0;
    EventThread m_events; // last: stopped first, before the jobs and the units they hold
};

namespace {

using State = LocalAdNetwork::State;

// Where a real banner would be drawn, a plain strip of its size: the screen shows the room
// the game gives it. A canvas of screen pixels (no scaler), under the full-screen ad panel;
// it takes no touches, since the local banner has nothing to click through to.
class BannerStrip {
public:
    static constexpr const char* kName = "BannerStandIn";
    static constexpr int kSortOrder = AdPanel::kSortOrder - 1;

    BannerStrip(Engine& engine, AdPosition position) : m_engine(engine), m_position(position) {}
    ~BannerStrip() {
        if (Object* root = m_root.get()) root->destroy();
    }
    BannerStrip(const BannerStrip&) = delete;
    BannerStrip& operator=(const BannerStrip&) = delete;

    void show(float height) {
        if (!m_root) build();
        const float edge = m_position == AdPosition::Top ? 1.0f : 0.0f;
        RectTransform& rect = *m_strip->get_component<RectTransform>();
        rect.set_anchors({0, edge}, {1, edge});
        rect.set_pivot({0.5f, edge});
        rect.set_size_delta({0, height});
        rect.set_anchored_position({0, 0});
        m_root->set_active(true);
    }
    void hide() {
        if (Object* root = m_root.get()) root->set_active(false);
    }

private:
    void build() {
        Object& root = m_engine.create_persistent_object(kName);
        rect_transform(root);
        root.add_component<Canvas>().set_sort_order(kSortOrder);
        Object& strip = m_engine.create_object("Strip", &root);
        rect_transform(strip);
        auto& image = strip.add_component<Image>();
        image.set_color({0.16f, 0.17f, 0.2f, 1});
        image.set_raycast_target(false);
        m_root = Handle<Object>(root);
        m_strip = Handle<Object>(strip);
    }

    Engine& m_engine;
    AdPosition m_position;
    Handle<Object> m_root;
    Handle<Object> m_strip;
};

class LocalBanner final : public BannerView {
public:
    LocalBanner(std::shared_ptr<State> state, const std::string& unit_id, AdPosition position)
        : m_state(std::move(state)), m_unit(std::make_shared<BannerUnit>("banner", unit_id)),
          m_height(smart_banner_height(m_state->engine().device().screen_size())),
          m_strip(m_state->engine(), position) {}
    ~LocalBanner() override {
        m_unit->alive = false;
        m_unit->handlers.detach();
    }

    void set_handlers(BannerHandlers handlers) override {
        m_unit->handlers.set(std::move(handlers));
    }

    void load(const AdRequest&) override {
        // A banner has no failing answer, so after its first load every further call returns here.
        if (m_unit->status == UnitStatus::Loading || m_unit->status == UnitStatus::Loaded) return;
        m_unit->status = UnitStatus::Loading;
        m_state->trace("banner", "load", {{"unit", m_unit->unit_id}});
        m_state->schedule(m_state->settings().adLoadDelay, [state = m_state, unit = m_unit] {
            // The ad may have been destroyed during the delay; its end is then neither recorded
            // nor traced.
            if (!unit->alive) return;
            unit->status = UnitStatus::Loaded;
            state->trace("banner", "loaded");
            state->raise(unit, [](BannerHandlers& h) {
                if (h.on_loaded) h.on_loaded();
            });
        });
    }

    void show() override {
        m_state->trace("banner", "show");
        m_strip.show(m_height);
    }
    void hide() override {
        m_state->trace("banner", "hide");
        m_strip.hide();
    }
    float height_in_pixels() const override { return m_height; }

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<BannerUnit> m_unit;
    float m_height;
    BannerStrip m_strip;
};

class LocalInterstitial final : public InterstitialAd {
public:
    LocalInterstitial(std::shared_ptr<State> state, const std::string& unit_id)
        : m_state(std::move(state)),
          m_unit(std::make_shared<InterstitialUnit>("interstitial", unit_id)) {}
    ~LocalInterstitial() override {
        m_unit->alive = false;
        m_unit->handlers.detach();
    }

    void set_handlers(InterstitialHandlers handlers) override {
        m_unit->handlers.set(std::move(handlers));
    }

    // An interstitial is shown once; loading it again after that does nothing.
    void load(const AdRequest&) override {
        if (m_unit->status != UnitStatus::Idle) return;
        m_unit->status = UnitStatus::Loading;
        m_state->trace("interstitial", "load", {{"unit", m_unit->unit_id}});
        m_state->schedule(m_state->settings().adLoadDelay, [state = m_state, unit = m_unit] {
            if (!unit->alive) return;
            // The answer is read when the load ends. With a delay of 2, a load requested at 10
            // fails if the answer turns to "fail" at 11.
            if (state->interstitial == InterstitialAnswer::Loaded) {
                unit->status = UnitStatus::Loaded;
                state->trace("interstitial", "loaded");
                state->raise(unit, [](InterstitialHandlers& h) {
                    if (h.on_loaded) h.on_loaded();
                });
            } else {
                // Back to Idle, so that the game can try the same object again.
                unit->status = UnitStatus::Idle;
                state->trace("interstitial", "fail");
                state->raise(unit, [](InterstitialHandlers& h) {
                    if (h.on_failed_to_load) h.on_failed_to_load("no fill");
                });
            }
        });
    }

    bool is_loaded() const override { return m_unit->status == UnitStatus::Loaded; }

    void show() override {
        if (m_unit->status != UnitStatus::Loaded) return;
        m_unit->status = UnitStatus::Showing;
        m_state->trace("interstitial", "show");
        m_state->schedule(0, [state = m_state, unit = m_unit] {
            state->raise(unit, [](InterstitialHandlers& h) {
                if (h.on_opened) h.on_opened();
            });
        });
        // Ends once: by its length or by the close button, whichever comes first.
        auto close = [state = std::weak_ptr<State>(m_state), unit = m_unit] {
            auto shared = state.lock();
            if (!shared || unit->status != UnitStatus::Showing) return;
            unit->status = UnitStatus::Spent;
            shared->end_full_screen();
            if (!unit->alive) return;
            shared->trace("interstitial", "close");
            shared->raise(unit, [](InterstitialHandlers& h) {
                if (h.on_closed) h.on_closed();
            });
        };
        const double length = m_state->settings().adShowLength;
        m_state->begin_full_screen(AdPanel::Kind::Interstitial, length, close);
        m_state->schedule(length, close);
    }

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<InterstitialUnit> m_unit;
};

class LocalRewardedVideo final : public RewardedVideoAd {
public:
    explicit LocalRewardedVideo(std::shared_ptr<State> state)
        : m_state(std::move(state)), m_unit(std::make_shared<RewardedUnit>("rewarded", "")) {}
    ~LocalRewardedVideo() override {
        m_unit->alive = false;
        m_unit->handlers.detach();
    }

    void set_handlers(RewardedVideoHandlers handlers) override {
        m_unit->handlers.set(std::move(handlers));
    }

    void load(const AdRequest&, const std::string& unit_id) override {
        // Unlike an interstitial, this object is reused: only a load that is under way, a loaded
        // video or a showing one blocks a new load.
        if (m_unit->status != UnitStatus::Idle) return;
        m_unit->status = UnitStatus::Loading;
        m_unit->unit_id = unit_id;
        m_state->trace("rewarded", "load", {{"unit", unit_id}});
        m_state->schedule(m_state->settings().adLoadDelay, [state = m_state, unit = m_unit] {
            if (!unit->alive) return;
            // Both other answers load; "close" makes a difference only when the video ends.
            if (state->rewarded != RewardedAnswer::Fail) {
                unit->status = UnitStatus::Loaded;
                state->trace("rewarded", "loaded");
                state->raise(unit, [](RewardedVideoHandlers& h) {
                    if (h.on_loaded) h.on_loaded();
                });
            } else {
                unit->status = UnitStatus::Idle;
                state->trace("rewarded", "fail");
                state->raise(unit, [](RewardedVideoHandlers& h) {
                    if (h.on_failed_to_load) h.on_failed_to_load("no fill");
                });
            }
        });
    }

    bool is_loaded() const override { return m_unit->status == UnitStatus::Loaded; }

    void show() override {
        if (m_unit->status != UnitStatus::Loaded) return;
        m_unit->status = UnitStatus::Showing;
        m_state->trace("rewarded", "show");
        m_state->schedule(0, [state = m_state, unit = m_unit] {
            state->raise(unit, [](RewardedVideoHandlers& h) {
                if (h.on_opening) h.on_opening();
                if (h.on_started) h.on_started();
            });
        });
        // Ends once: played to its end (rewarded unless the answer is "close"), or closed
        // early by the player, which forfeits the reward.
        auto end = [state = std::weak_ptr<State>(m_state), unit = m_unit](bool played) {
            auto shared = state.lock();
            if (!shared || unit->status != UnitStatus::Showing) return;
            unit->status = UnitStatus::Idle; // the shared object may load the next video
            shared->end_full_screen();
            if (!unit->alive) return;
            // A video that loaded before the answer turned to "fail" still plays to its reward.
            const bool rewarded = played && shared->rewarded != RewardedAnswer::Close;
            if (rewarded) shared->trace("rewarded", "reward");
            shared->trace("rewarded", "close");
            shared->raise(unit, [rewarded](RewardedVideoHandlers& h) {
                if (rewarded) {
                    if (h.on_completed) h.on_completed();
                    if (h.on_rewarded) h.on_rewarded(AdReward{"reward", 1});
                }
                if (h.on_closed) h.on_closed();
            });
        };
        const double length = m_state->settings().adShowLength;
        m_state->begin_full_screen(AdPanel::Kind::RewardedVideo, length, [end] { end(false); });
        m_state->schedule(length, [end] { end(true); });
    }

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<RewardedUnit> m_unit;
};

} // namespace

// The rewarded ad is built from m_state, so m_state must stay declared before it.
LocalAdNetwork::LocalAdNetwork(Engine& engine, const LocalServiceSettings& settings)
    : m_state(std::make_shared<State>(engine, settings)),
      m_rewarded(std::make_unique<LocalRewardedVideo>(m_state)) {}

// Members are destroyed in reverse order: the rewarded ad detaches its handlers first, then the
// network gives up its share of the state.
LocalAdNetwork::~LocalAdNetwork() = default;

void LocalAdNetwork::set_full_screen_pause(FullScreenPause pause) {
    m_state->pause = pause;
}

// Only records and traces the call; creating, loading and showing ads do not depend on it.
void LocalAdNetwork::initialize(const std::string& app_id) {
    m_state->initialized = true;
    m_state->app_id = app_id;
    m_state->trace("network", "initialize", {{"app", app_id}});
}

std::unique_ptr<BannerView> LocalAdNetwork::create_banner(const std::string& unit_id, BannerSize,
                                                          AdPosition position) {
    return std::make_unique<LocalBanner>(m_state, unit_id, position);
}

std::unique_ptr<InterstitialAd> LocalAdNetwork::create_interstitial(const std::string& unit_id) {
    return std::make_unique<LocalInterstitial>(m_state, unit_id);
}

// The same object on every call, owned by the network, so the reference is valid only as long as
// the network is.
RewardedVideoAd& LocalAdNetwork::rewarded_video() {
    return *m_rewarded;
}

void LocalAdNetwork::pump(double game_time) {
    m_state->pump(game_time);
}

void LocalAdNetwork::wait_until_idle() {
    m_state->wait_until_idle();
}

// Jobs read the answer as they run, so a change also affects a load already waiting and a video
// already showing.
void LocalAdNetwork::set_rewarded_answer(RewardedAnswer answer) {
    m_state->rewarded = answer;
}
void LocalAdNetwork::set_interstitial_answer(InterstitialAnswer answer) {
    m_state->interstitial = answer;
}
RewardedAnswer LocalAdNetwork::rewarded_answer() const {
    return m_state->rewarded;
}
InterstitialAnswer LocalAdNetwork::interstitial_answer() const {
    return m_state->interstitial;
}
bool LocalAdNetwork::initialized() const {
    return m_state->initialized;
}
const std::string& LocalAdNetwork::app_id() const {
    return m_state->app_id;
}
FullScreenPause LocalAdNetwork::full_screen_pause() const {
    return m_state->pause;
}

} // namespace platform
