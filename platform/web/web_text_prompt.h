#pragma once
// The page asks for a field's text in the browser's own dialog (window.prompt), which also
// brings up a phone's keyboard.

#include "platform/engine.h"

namespace platform {

void install_web_text_prompt(Engine& engine);

} // namespace platform
