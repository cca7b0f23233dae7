// The browser's page: the game over the browser host, which lives as long as the page.

#include "platform/host/web_host.h"
#include "scenes/run_game.h"
#include "web/song_picker.h"

namespace {

// The browser host with the page's song picker, which knows the game's lobby.
class PageHost : public platform::WebHost {
public:
    platform::Status open(const platform::EngineConfig& config) override {
        platform::Status opened = WebHost::open(config);
        if (opened) install_song_picker(engine());
        return opened;
    }
};

} // namespace

int main() {
    auto* host = new PageHost;
    return RunGame(*host, GameOptions{});
}
