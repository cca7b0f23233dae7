#pragma once
// The script driver shared by every backend: carries out a script of commands, one a line ('#'
// starts a comment, but not inside a JSON string), and hands each frame to the backend's
// FrameDriver. It knows the engine's own commands (frames, seconds, touch, tap, click, back,
// background, foreground, quit, set-time-step, type, dump); the game and the backends add theirs
// through add_command(). On the headless backend frames run as fast as the machine allows; in a
// window they run in real time, so `frames N` waits N game frames there.

#include <chrono>
#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace platform {

// Runs the application's frames for the script driver.
class FrameDriver {
public:
    virtual ~FrameDriver() = default;
    // One whole frame. `scripted` holds what the script queued for this frame (touches, the
    // back key); the backend adds its own input to it.
    virtual Status run_frame(FrameInput& scripted, double time_step) = 0;
};

class ScriptRunner {
public:
    struct Options {
        int fps = 50;
        // Frames the whole run may take; 0 for no limit.
        long long max_frames = 0;
        // Real time the whole run may take, waits for background work included; 0 for no
        // limit.
        std::chrono::milliseconds timeout{0};
    };

    using Arguments = std::vector<std::string>;
    using CommandHandler = std::function<Status(const Arguments& args, ScriptRunner& runner)>;

    ScriptRunner(Engine& engine, FrameDriver& frames, Options options);
    virtual ~ScriptRunner() = default;
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    Engine& engine() { return m_engine; }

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

    Engine& m_engine;
    FrameDriver& m_frames;
    Options m_options;
    std::chrono::steady_clock::time_point m_deadline;
    double m_time_step;
    long long m_frames_run = 0;
    std::deque<FrameInput> m_upcoming;
    FrameInput m_scratch;
    std::map<std::string, CommandHandler, std::less<>> m_commands;
};

// The line without its comment: from a '#' on, unless the '#' is inside a string of a JSON
// argument.
std::string strip_script_comment(const std::string& line);

// When `timeout` (0: none) from now runs out.
std::chrono::steady_clock::time_point deadline_after(std::chrono::milliseconds timeout);
// The error that ends a run at its wall-clock limit.
Error timeout_reached(std::chrono::milliseconds timeout);

// Splits a script line into words; a JSON object or array argument (starting with '{' or '[')
// stays one word to the end of the line.
std::vector<std::string> split_script_line(const std::string& line);

// One trace event as a JSON line, as the trace contract writes it.
void write_trace_line(std::ostream& out, std::uint64_t frame, std::string_view event,
                      const nlohmann::ordered_json& fields);

} // namespace platform
