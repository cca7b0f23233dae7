#pragma once
// The headless script driver: runs the engine frame by frame at a fixed step, as fast as the
// machine allows, and carries out a script of commands, one a line ('#' starts a comment).
// It knows the engine's own commands (frames, seconds, touch, tap, click, back, background,
// foreground, quit, set-time-step, dump); the game adds its own through add_command().
// Deterministic: the same script gives the same trace. Before each frame it waits for the
// background work of the previous ones (downloads, decodes), so their results land in the same
// frame on any machine; a download ends by its own limits (a stalled server, the size limit),
// and the options' frame and wall-clock limits end the run with an error.

#include <chrono>
#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/headless/headless_device.h"

namespace platform {

class HeadlessRunner {
public:
    struct Options {
        int fps = 50;
        // Frames the whole run may take; 0 for no limit.
        long long max_frames = 0;
        // Real time the whole run may take, waits for downloads included; 0 for no limit.
        std::chrono::milliseconds timeout{0};
    };

    using Arguments = std::vector<std::string>;
    using CommandHandler = std::function<Status(const Arguments& args, HeadlessRunner& runner)>;

    HeadlessRunner(Engine& engine, HeadlessDevice& device, Options options);

    Engine& engine() { return m_engine; }
    HeadlessDevice& device() { return m_device; }

    void add_command(std::string name, CommandHandler handler);

    // Runs the script; answers 0 when it ran to its end, 1 when a command failed (an `error`
    // event naming the line is traced) or the application quit before the end.
    int run_script(std::istream& script);
    Status run_line(const std::string& line);

    // For command handlers.
    Status run_frames(long long count);
    // Runs frames until `done` holds (tested before each frame), at most `max_frames`.
    Status run_until(const std::function<bool()>& done, long long max_frames,
                     const std::string& what);
    // Input for the frame `ahead` frames from now (0 = the next frame run).
    FrameInput& input_ahead(std::size_t ahead);
    double time_step() const { return m_time_step; }
    bool quit() const { return m_engine.quit_done(); }

    static Result<long long> parse_count(const std::string& text, const std::string& what);
    static Result<float> parse_number(const std::string& text, const std::string& what);

private:
    Status run_one_frame();
    void add_builtin_commands();
    Status dump(const Arguments& args);

    Status wait_for_background_work();

    Engine& m_engine;
    HeadlessDevice& m_device;
    Options m_options;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    double m_time_step;
    long long m_frames_run = 0;
    std::deque<FrameInput> m_upcoming;
    FrameInput m_scratch;
    std::map<std::string, CommandHandler, std::less<>> m_commands;
};

// Splits a script line into words; a JSON object or array argument (starting with '{' or '[')
// stays one word to the end of the line.
std::vector<std::string> split_script_line(const std::string& line);

} // namespace platform
