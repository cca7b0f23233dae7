#pragma once
// The headless backend's device: a fixed screen, a chosen language, nothing drawn (screen
// captures are empty, unless a host that draws gives them), addresses and quits recorded,
// trace events kept and optionally written as JSON lines. Deterministic: nothing here reads
// the wall clock.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/device.h"

namespace platform {

class HeadlessDevice : public Device {
public:
    struct TraceLine {
        std::uint64_t frame;
        std::string event;
        nlohmann::ordered_json fields;
    };

    explicit HeadlessDevice(ScreenSize screen = {}, std::string language = "en")
        : m_screen(screen), m_language(std::move(language)) {}

    ScreenSize screen_size() const override { return m_screen; }
    void set_screen_size(ScreenSize screen) { m_screen = screen; }
    std::string language() const override { return m_language; }
    void open_url(const std::string& address) override { m_opened.push_back(address); }
    void request_quit() override { m_quit_requested = true; }
    Texture capture_screen() override { return m_capture ? m_capture() : Texture{}; }
    // A host that draws the headless engine (an offscreen renderer) captures its picture here.
    void set_capture(std::function<Texture()> capture) { m_capture = std::move(capture); }
    void trace(std::uint64_t frame, std::string_view event,
               const nlohmann::ordered_json& fields) override;

    // Where trace lines go as they happen: one JSON object a line. None by default.
    void set_trace_stream(std::ostream* out) { m_out = out; }
    // Keep trace lines in memory (tests read them back).
    void set_keep_trace(bool keep) { m_keep = keep; }
    const std::vector<TraceLine>& trace_lines() const { return m_lines; }
    void clear_trace() { m_lines.clear(); }
    // Tests may watch events as they happen.
    std::function<void(const TraceLine&)> on_trace;

    const std::vector<std::string>& opened_addresses() const { return m_opened; }
    bool quit_requested() const { return m_quit_requested; }

private:
    ScreenSize m_screen;
    std::string m_language;
    std::vector<std::string> m_opened;
    bool m_quit_requested = false;
    std::ostream* m_out = nullptr;
    bool m_keep = true;
    std::vector<TraceLine> m_lines;
    std::function<Texture()> m_capture;
};

} // namespace platform
