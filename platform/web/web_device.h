#pragma once
// The browser backend's device: the logical screen of the page's canvas, the browser's
// language, addresses opened in a new tab, and trace events handed to the page (its
// `tapline.trace` list, and the console when the page asks for it). A quit cannot close a
// browser tab: the runner stops the game and the page says so.

#include <functional>
#include <string>

#include "platform/device.h"

namespace platform {

class WebDevice final : public Device {
public:
    WebDevice();

    ScreenSize screen_size() const override { return m_screen; }
    std::string language() const override { return m_language; }
    // Only http(s) addresses: anything else (javascript:, data:) could run in the page.
    void open_url(const std::string& address) override;
    void request_quit() override { m_quit_requested = true; }
    Texture capture_screen() override { return m_capture ? m_capture() : Texture{}; }
    void trace(std::uint64_t frame, std::string_view event,
               const nlohmann::ordered_json& fields) override;

    // The runner's side.
    void set_screen_size(ScreenSize screen) { m_screen = screen; }
    void set_capture(std::function<Texture()> capture) { m_capture = std::move(capture); }
    bool quit_requested() const { return m_quit_requested; }

private:
    ScreenSize m_screen;
    std::string m_language;
    bool m_quit_requested = false;
    std::function<Texture()> m_capture;
};

// "ko-KR" -> "ko"; "en" where the browser names nothing usable.
std::string language_code(std::string_view browser_language);

} // namespace platform
