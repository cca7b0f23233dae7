// The browser's page: the game over the browser host, which lives as long as the page.

#include "platform/host/web_host.h"
#include "scenes/run_game.h"

int main() {
    auto* host = new platform::WebHost;
    return RunGame(*host, GameOptions{});
}
