/*
 * Runs a text script of commands against the engine. run_script reads the lines, and run_line
 * strips the comment, splits the words and calls the handler registered under the first one.
 * Commands such as touch and back merely queue input in m_upcoming, whose front entry is used up
 * by the next frame, so several of them in a row land in the same frame. Frames are run through
 * run_one_frame, which checks for quitting, the frame limit and the deadline first. Errors travel
 * back as Status to run_script, which traces the failing line and stops.
 */
#include "platform/script/script_runner.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <sstream>

#include "platform/charconv.h"
#include "platform/script/tree_dump.h"
#include "platform/text_entry.h"
#include "platform/ui/event_system.h"

namespace platform {

namespace {

Error at(const std::string& command, const std::string& what) {
    return Error{command + ": " + what};
}

} // namespace

void write_trace_line(std::ostream& out, std::uint64_t frame, std::string_view event,
                      const nlohmann::ordered_json& fields) {
    nlohmann::ordered_json j;
    // The ordered object keeps insertion order, so frame and event lead the line and the fields
    // follow as given.
    j["frame"] = frame;
    j["event"] = event;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        j[it.key()] = it.value();
    // An indent of -1 keeps the object on one line. The replace handler substitutes invalid UTF-8,
    // which dump would otherwise throw on.
    out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

std::string strip_script_comment(const std::string& line) {
    // A '#' starts a comment, except inside a string of a JSON argument: push {"note": "#1"}.
    bool in_json = false, in_string = false, escaped = false, word_start = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (in_string) {
            // The character after a backslash is skipped unseen, so \" does not end the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        // Reached outside strings, within a JSON argument too. No space is needed before the sign:
        // "tap#1" becomes "tap".
        if (c == '#') return line.substr(0, i);
        if (in_json) {
            in_string = c == '"';
            continue;
        }
        // A bracket opens JSON at the start of a word, as in split_script_line; in the middle of a
        // word it is plain text. in_json is not cleared again, because a JSON argument runs to the
        // end of the line.
        if (word_start && (c == '{' || c == '[')) {
            in_json = true;
            continue;
        }
        word_start = std::isspace(static_cast<unsigned char>(c)) != 0;
    }
    return line;
}

std::vector<std::string> split_script_line(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size()) break;
        // A JSON argument is the last word and takes the rest of the line, so the spaces inside it
        // survive.
        if (line[i] == '{' || line[i] == '[') {
            // Always finds something, since the bracket at i is not blank. The \r drops the line
            // ending of a file with CRLF lines.
            std::size_t end = line.find_last_not_of(" \t\r");
            words.push_back(line.substr(i, end - i + 1));
            break;
        }
        std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The deadline counts from construction, not from the first frame.
ScriptRunner::ScriptRunner(Engine& engine, FrameDriver& frames, Options options)
    : m_engine(engine), m_frames(frames), m_options(options),
      m_deadline(deadline_after(options.timeout)),
      m_time_step(1.0 / static_cast<double>(options.fps)) {
    add_builtin_commands();
}

// A later add under the same name replaces the handler, including a built-in one.
void ScriptRunner::add_command(std::string name, CommandHandler handler) {
    m_commands[std::move(name)] = std::move(handler);
}

Result<long long> ScriptRunner::parse_count(const std::string& text, const std::string& what) {
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be used up: "12x" stops at the x and is refused, and a number too
    // large for long long sets ec.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return Error{what + " must be a whole number of 0 or more, not \"" + text + "\""};
    return value;
}

Result<float> ScriptRunner::parse_number(const std::string& text, const std::string& what) {
    float value = 0;
    auto [end, ec] = platform::from_chars(text.data(), text.data() + text.size(), value);
    // Infinities and NaN are refused here even if they parse, so handlers can compare and
    // calculate with the value.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return Error{what + " must be a number, not \"" + text + "\""};
    return value;
}

FrameInput& ScriptRunner::input_ahead(std::size_t ahead) {
    // Entry 0 is the next frame to run. Asking for entry 1 on an empty queue creates both, the
    // first with no input added.
    while (m_upcoming.size() <= ahead)
        m_upcoming.emplace_back();
    return m_upcoming[ahead];
}

std::chrono::steady_clock::time_point deadline_after(std::chrono::milliseconds timeout) {
    // Zero or less means no limit: the clock does not reach the largest time point.
    if (timeout.count() <= 0) return std::chrono::steady_clock::time_point::max();
    return std::chrono::steady_clock::now() + timeout;
}

Error timeout_reached(std::chrono::milliseconds timeout) {
    char seconds[32];
    // %g drops trailing zeros: 1500 ms reads "1.5" and 2000 ms reads "2".
    std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(timeout.count()) / 1000);
    return Error{std::string("the wall-clock limit of ") + seconds + " s (--timeout) is reached"};
}

Status ScriptRunner::run_one_frame() {
    if (m_engine.quit_done()) return Error{"the application has quit"};
    // A max_frames of zero or less sets no limit.
    if (m_options.max_frames > 0 && m_frames_run >= m_options.max_frames)
        return Error{"the frame limit of " + std::to_string(m_options.max_frames) +
                     " frames (--max-frames) is reached"};
    if (std::chrono::steady_clock::now() >= m_deadline) return timeout_reached(m_options.timeout);
    Status ran = Ok{};
    if (m_upcoming.empty()) {
        ran = m_frames.run_frame(m_scratch, m_time_step);
    } else {
        // Taken off the queue before the frame runs, so input queued during the frame goes to the
        // one after it.
        FrameInput input = std::move(m_upcoming.front());
        m_upcoming.pop_front();
        ran = m_frames.run_frame(input, m_time_step);
    }
    ++m_frames_run;
    return ran;
}

Status ScriptRunner::run_frames(long long count) {
    for (long long i = 0; i < count; ++i) {
        // Tested before run_one_frame, which would report the same state as an error.
        if (m_engine.quit_done()) return Ok{}; // quitting ends the run, as the player would see
        if (auto ok = run_one_frame(); !ok) return ok;
    }
    return Ok{};
}

Status ScriptRunner::run_until(const std::function<bool()>& done, long long max_frames,
                               const std::string& what) {
    // Tests done once more than it runs frames. With max_frames 2 the order is test, frame, test,
    // frame, test, so a condition met by the last frame still counts, and with 0 there is a single
    // test.
    for (long long i = 0; i <= max_frames; ++i) {
        if (done()) return Ok{};
        if (i == max_frames) break;
        // Comes after done, so a condition that came true in the frame that quit is a success.
        if (m_engine.quit_done()) return Error{"the application quit before " + what};
        if (auto ok = run_one_frame(); !ok) return ok;
    }
    return Error{what + " did not happen within " + std::to_string(max_frames) + " frames"};
}

void ScriptRunner::add_builtin_commands() {
    add_command("frames", [](const Arguments& a, ScriptRunner& r) -> Status {
        if (a.size() != 1) return Error{"usage: frames N"};
        auto n = parse_count(a[0], "N");
        if (!n) return n.error();
        return r.run_frames(*n);
    });
    add_command("seconds", [](const Arguments& a, ScriptRunner& r) -> Status {
        if (a.size() != 1) return Error{"usage: seconds S"};
        auto s = parse_number(a[0], "S");
        if (!s) return s.error();
        if (*s < 0) return Error{"S must not be negative"};
        // Past 2^53 frames a count is not exact (and past 2^63 it is no number at all).
        const double frames = std::round(static_cast<double>(*s) / r.time_step());
        // Written as a negation so that NaN would fail too, and placed before the cast, which is
        // undefined for a value long long cannot hold. At a step of 1/60 s, 0.5 s gives 30 frames.
        if (!(frames <= 9007199254740992.0))
            return Error{"S is more frames than a run can count at this time step"};
        return r.run_frames(static_cast<long long>(frames));
    });
    add_command("touch", [](const Arguments& a, ScriptRunner& r) -> Status {
        if (a.size() != 4 && a.size() != 6) return Error{"usage: touch ID PHASE X Y [DX DY]"};
        auto id = parse_count(a[0], "ID");
        if (!id) return id.error();
        // Checked before the cast to int below, which could change a larger value.
        if (*id > std::numeric_limits<int>::max()) return Error{"ID is too large: " + a[0]};
        auto phase = parse_touch_phase(a[1]);
        if (!phase) return phase.error();
        Touch touch{static_cast<int>(*id), *phase, {}, {}};
        std::vector<float> numbers;
        // Arguments 2 and 3 are the position, 4 and 5 the optional delta, so numbers ends up with
        // two or four entries.
        for (std::size_t i = 2; i < a.size(); ++i) {
            auto v = parse_number(a[i], i < 4 ? "X and Y" : "DX and DY");
            if (!v) return v.error();
            numbers.push_back(*v);
        }
        touch.position = {numbers[0], numbers[1]};
        if (numbers.size() == 4) touch.delta_position = {numbers[2], numbers[3]};
        // Runs no frame: further touch lines join the same frame until a command that runs one.
        r.input_ahead(0).touches.push_back(touch);
        return Ok{};
    });
    add_command("tap", [](const Arguments& a, ScriptRunner& r) -> Status {
        if (!a.empty() && a.size() != 2) return Error{"usage: tap [X Y]"};
        ScreenSize screen = r.engine().device().screen_size();
        Vec2 at{screen.width / 2.0f, screen.height / 2.0f};
        if (a.size() == 2) {
            auto x = parse_number(a[0], "X");
            if (!x) return x.error();
            auto y = parse_number(a[1], "Y");
            if (!y) return y.error();
            at = {*x, *y};
        }
        // Press and release go into two successive frames, added to whatever is queued for them,
        // and both frames are run before the next line.
        r.input_ahead(0).touches.push_back({0, TouchPhase::Began, at, {}});
        r.input_ahead(1).touches.push_back({0, TouchPhase::Ended, at, {}});
        return r.run_frames(2);
    });
    add_command("back", [](const Arguments& a, ScriptRunner& r) -> Status {
        if (!a.empty()) return Error{"usage: back"};
        r.input_ahead(0).back_key_down = true;
        return Ok{};
    });
    auto app_event = [](ApplicationEvent event, const char* name) {
        // Captures by value, because the handler is kept in the command table after this function
        // has returned.
        return [event, name](const Arguments& a, ScriptRunner& r) -> Status {
            if (!a.empty()) return Error{std::string("usage: ") + name};
            r.engine().queue_application_event(event);
            return Ok{};
        };
    };
    add_command("background", app_event(ApplicationEvent::Background, "background"));
    add_command("foreground", app_event(ApplicationEvent::Foreground, "foreground"));
    add_command("quit", [](const Arguments& a, ScriptRunner& r) -> Status {
        if (!a.empty()) return Error{"usage: quit"};
        r.engine().queue_application_event(ApplicationEvent::Quit);
        // Unlike background and foreground, this runs a frame at once instead of leaving the event
        // for a later command.
        return r.run_frames(1);
    });
    add_command("set-time-step", [](const Arguments& a, ScriptRunner& r) -> Status {
        if (a.size() != 1) return Error{"usage: set-time-step S"};
        auto s = parse_number(a[0], "S");
        if (!s) return s.error();
        // A step of zero would also be a divisor when seconds works out its frame count.
        if (*s <= 0) return Error{"S must be more than 0"};
        r.m_time_step = static_cast<double>(*s);
        return Ok{};
    });
    add_command("click", [](const Arguments& a, ScriptRunner& r) -> Status {
        if (a.size() != 1) return Error{"usage: click PATH"};
        Object* element = r.engine().find_object(a[0]);
        if (!element) return Error{"no scene object at \"" + a[0] + "\""};
        // Pressed and released between two frames; the next frame then runs, as after a tap.
        if (auto ok = click(r.engine(), *element); !ok) return ok;
        return r.run_frames(1);
    });
    add_command("type", [](const Arguments& a, ScriptRunner& r) -> Status {
        // The open field's text is replaced by TEXT (words joined by one space) and committed.
        TextEntryModule& entry = r.engine().module<TextEntryModule>();
        if (!entry.active()) return Error{"type: no field takes text now (click one first)"};
        std::string text;
        // Words were split at blanks, so a run of several spaces in the script comes out as one.
        // With no words the text is empty and the field is cleared.
        for (const std::string& word : a)
            text += (text.empty() ? "" : " ") + word;
        entry.edit({TextEdit::Kind::Replace, text});
        entry.edit({TextEdit::Kind::Commit, {}});
        return r.run_frames(1);
    });
    add_command("dump", [](const Arguments& a, ScriptRunner& r) -> Status { return r.dump(a); });
}

Status ScriptRunner::dump(const Arguments& args) {
    if (args.size() > 1) return Error{"usage: dump [PATH]"};
    nlohmann::ordered_json roots = nlohmann::ordered_json::array();
    if (args.empty()) {
        m_engine.for_each_loaded_scene([&](const Scene& scene) {
            // Hidden roots are left out of the full dump, but an object named by its path is
            // dumped without that test.
            for (const auto& root : scene.roots())
                if (!root->hidden()) roots.push_back(dump_tree(*root));
        });
    } else {
        Object* object = m_engine.find_object(args[0]);
        if (!object) return Error{"no object at \"" + args[0] + "\""};
        roots.push_back(dump_tree(*object));
    }
    m_engine.trace("dump", {{"path", args.empty() ? "" : args[0]}, {"tree", roots}});
    return Ok{};
}

Status ScriptRunner::run_line(const std::string& raw) {
    std::vector<std::string> words = split_script_line(strip_script_comment(raw));
    // Blank lines and lines with just a comment succeed without doing anything.
    if (words.empty()) return Ok{};
    auto it = m_commands.find(words[0]);
    if (it == m_commands.end()) return Error{"unknown command \"" + words[0] + "\""};
    Arguments args(words.begin() + 1, words.end());
    // Puts the command's name in front, as in "frames: usage: frames N".
    if (auto ok = it->second(args, *this); !ok) return at(words[0], ok.error().message);
    return Ok{};
}

int ScriptRunner::run_script(std::istream& script) {
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        // Counted before anything can stop the loop, blank lines included, so the traced number
        // matches the script's line, starting at 1.
        ++number;
        // Lines left over after the application has quit are skipped, and the script still returns
        // 0.
        if (m_engine.quit_done()) break;
        if (auto ok = run_line(line); !ok) {
            m_engine.trace("error", {{"line", number}, {"message", ok.error().message}});
            return 1;
        }
    }
    return 0;
}

} // namespace platform
