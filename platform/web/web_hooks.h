#pragma once
// What tools and tests may ask the running game from the page (`window.tapline`): where an
// element of the interface is on the canvas, how the canvas maps onto the logical screen, and
// how long recent frames took. They read the game, never change it. One more runs a download
// through the game's storage client, for the client's conformance test (see tapline_hook_download).

#include "platform/engine.h"
#include "platform/web/web_runner.h"

namespace platform {

void install_page_hooks(Engine& engine, WebRunner& runner);

} // namespace platform
