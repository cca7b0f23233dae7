#include "platform/sdl/sdl_device.h"

#include <SDL.h>

#include <cstdio>

#include "platform/script/script_runner.h"

namespace platform {

void SdlDevice::open_url(const std::string& address) {
    // Game data names the address; only web pages are handed to the desktop, never a file or
    // another program's scheme.
    if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0) {
        std::fprintf(stderr, "tapline: not opening \"%s\": only web addresses are opened\n",
                     address.c_str());
        return;
    }
    if (SDL_OpenURL(address.c_str()) != 0)
        std::fprintf(stderr, "tapline: cannot open %s (%s)\n", address.c_str(), SDL_GetError());
}

void SdlDevice::trace(std::uint64_t frame, std::string_view event,
                      const nlohmann::ordered_json& fields) {
    if (m_out) {
        write_trace_line(*m_out, frame, event, fields);
        m_out->flush();
    }
    if (on_trace) on_trace(frame, event, fields);
}

} // namespace platform
