#pragma once
// What the local ad network puts on screen while a full-screen ad shows: an ordinary UI canvas
// in the persistent scene ("AdPanel", above every other canvas), so every backend draws it and
// the pointer reaches it as any other UI, headless `click` included. It covers the whole screen,
// says which kind of ad it stands for and how long it has left, and has a close button
// ("AdPanel/ButtonClose"). Its texts are in the device's language, as a real ad's would be:
// Korean on a Korean device, English elsewhere. Left out: the pictures and sounds of a real ad,
// clicks through to an advertiser.

#include <functional>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/handle.h"
#include "platform/ui/graphics.h"

namespace platform {

class AdPanel {
public:
    static constexpr const char* kName = "AdPanel";
    // Above the game's canvases, whatever they use.
    static constexpr int kSortOrder = 32000;

    explicit AdPanel(Engine& engine) : m_engine(engine) {}
    ~AdPanel();
    AdPanel(const AdPanel&) = delete;
    AdPanel& operator=(const AdPanel&) = delete;

    enum class Kind { Interstitial, RewardedVideo };

    // Covers the screen; `on_close` runs when the player presses the close button.
    void show(Kind kind, std::function<void()> on_close);
    // The line under the kind: "Reward in 3 s", "Closes in 3 s", ...
    void set_seconds_left(long seconds);
    void hide();
    bool shown() const;

private:
    void build();

    Engine& m_engine;
    Handle<Object> m_root;
    Handle<Text> m_kind;
    Handle<Text> m_status;
    Kind m_shown = Kind::Interstitial;
    long m_seconds_left = -1;
    // Shared with the button, which may outlive this panel until the engine removes it.
    std::shared_ptr<std::function<void()>> m_on_close = std::make_shared<std::function<void()>>();
};

} // namespace platform
