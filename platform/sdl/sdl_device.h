#pragma once
// The desktop backend's device: the window's logical screen, the chosen language, addresses
// opened in the desktop's browser (web addresses only), trace events written as JSON lines to
// a file when asked, and the screen as last drawn for captures. Quitting is reported to the
// window's frame loop, which ends the run.

#include <array>
#include <functional>
#include <ostream>
#include <string>

#include "platform/device.h"

namespace platform {

class SdlDevice : public Device {
public:
    SdlDevice(ScreenSize screen, std::string language)
        : m_screen(screen), m_language(std::move(language)) {}

    ScreenSize screen_size() const override { return m_screen; }
    void set_screen_size(ScreenSize screen) { m_screen = screen; }
    std::string language() const override { return m_language; }
    void open_url(const std::string& address) override;
    void request_quit() override { m_quit_requested = true; }
    bool quit_requested() const { return m_quit_requested; }
    bool has_keyboard() const override { return true; }
    void set_play_keys(const std::array<std::string, 6>& names) override { m_play_keys = names; }
    const std::array<std::string, 6>& play_keys() const { return m_play_keys; }
    Texture capture_screen() override { return capture ? capture() : Texture{}; }
    void trace(std::uint64_t frame, std::string_view event,
               const nlohmann::ordered_json& fields) override;

    // Where trace lines go; none by default.
    void set_trace_stream(std::ostream* out) { m_out = out; }
    // Tests may watch events as they happen.
    std::function<void(std::uint64_t frame, std::string_view event,
                       const nlohmann::ordered_json& fields)>
        on_trace;
    // Set by the window's frame loop: the frame as drawn (drawn now if it was not).
    std::function<Texture()> capture;

private:
    ScreenSize m_screen;
    std::string m_language;
    bool m_quit_requested = false;
    std::array<std::string, 6> m_play_keys;
    std::ostream* m_out = nullptr;
};

} // namespace platform
