#pragma once
// The advertising network as game code sees it: one banner, interstitials and the shared
// rewarded-video object, each loaded by request and reporting what happens through handlers.
//
//   AdNetwork* network = engine.module<AdNetworkModule>().network();   // null: no ads
//   network->initialize(app_id);
//   auto interstitial = network->create_interstitial(unit_id);
//   interstitial->set_handlers({.on_closed = [flags] { flags->closed = true; }});
//   interstitial->load(request);
//   ...
//   if (interstitial->is_loaded()) interstitial->show();
//
// Threads: every method is called on the main thread. Handlers may be called on a thread of
// the network, at any moment after the call that caused them; they should only record what
// happened (set an atomic flag) and leave the work to the main thread. A handler is never
// called after its ad object has been destroyed, nor after set_handlers() has replaced it.
// Handlers should therefore capture shared state, never a component.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace platform {

// One ad request: key-value extras the network passes to the ad servers.
struct AdRequest {
    std::vector<std::pair<std::string, std::string>> extras;
};

enum class AdPosition { Top, Bottom };

// A smart banner spans the screen's width and takes the height the network picks for it.
enum class BannerSize { Smart };

// Whether the application pauses while a full-screen ad covers it (honoured where the
// platform allows it).
enum class FullScreenPause { Pause, KeepRunning };

struct BannerHandlers {
    std::function<void()> on_loaded{};
    std::function<void(const std::string& reason)> on_failed_to_load{};
    // The player tapped the banner.
    std::function<void()> on_opened{};
};

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void set_handlers(BannerHandlers handlers) = 0;
    virtual void load(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // The banner's height in screen pixels, known from its creation.
    virtual float height_in_pixels() const = 0;
};

struct InterstitialHandlers {
    std::function<void()> on_loaded{};
    std::function<void(const std::string& reason)> on_failed_to_load{};
    std::function<void()> on_opened{};
    std::function<void()> on_closed{};
    std::function<void()> on_leaving_application{};
};

// One interstitial: loaded once and shown once; a new one is created for the next.
class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void set_handlers(InterstitialHandlers handlers) = 0;
    virtual void load(const AdRequest& request) = 0;
    virtual bool is_loaded() const = 0;
    // Does nothing unless loaded.
    virtual void show() = 0;
};

struct AdReward {
    std::string type{};
    double amount = 0;
};

struct RewardedVideoHandlers {
    std::function<void()> on_loaded{};
    std::function<void(const std::string& reason)> on_failed_to_load{};
    std::function<void()> on_opening{};
    std::function<void()> on_started{};
    std::function<void(const AdReward& reward)> on_rewarded{};
    std::function<void()> on_closed{};
    std::function<void()> on_completed{};
    std::function<void()> on_leaving_application{};
};

// The network's single rewarded-video object, reloaded after every show.
class RewardedVideoAd {
public:
    virtual ~RewardedVideoAd() = default;
    virtual void set_handlers(RewardedVideoHandlers handlers) = 0;
    virtual void load(const AdRequest& request, const std::string& unit_id) = 0;
    virtual bool is_loaded() const = 0;
    // Does nothing unless loaded.
    virtual void show() = 0;
};

class AdNetwork {
public:
    AdNetwork() = default;
    virtual ~AdNetwork() = default;
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    virtual void set_full_screen_pause(FullScreenPause pause) = 0;
    virtual void initialize(const std::string& app_id) = 0;
    virtual std::unique_ptr<BannerView> create_banner(const std::string& unit_id, BannerSize size,
                                                      AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> create_interstitial(const std::string& unit_id) = 0;
    virtual RewardedVideoAd& rewarded_video() = 0;

    // Main thread, once a frame after the game's per-frame hooks (also while the application
    // is paused), with the frame's unscaled time: a network that times its work by the engine's
    // clock does it here.
    virtual void pump(double /*unscaled_time*/) {}
    // Blocks until every handler that is due has been called (deterministic drivers).
    virtual void wait_until_idle() = 0;
};

// The application's ad network, owned by the engine so that its threads stop before the
// engine goes away. The composition root installs it; game code finds it through
// engine.module<AdNetworkModule>().network(), null when there is none.
class AdNetworkModule : public EngineModule {
public:
    explicit AdNetworkModule(Engine& engine) : m_engine(engine) {}
    ~AdNetworkModule() override { m_network.reset(); }

    void set_network(std::unique_ptr<AdNetwork> network) { m_network = std::move(network); }
    AdNetwork* network() const { return m_network.get(); }
    void animate(float) override { paused_step(); }
    // A full-screen ad plays on while the application it pauses stands still.
    void paused_step() override {
        if (m_network) m_network->pump(m_engine.time().unscaled_time());
    }
    void settle() override {
        if (m_network) m_network->wait_until_idle();
    }

private:
    Engine& m_engine;
    std::unique_ptr<AdNetwork> m_network;
};

} // namespace platform
