/*
 * Gives scripts their window commands and turns frame timing into a trace event. Each command
 * checks its arguments first, so a misuse comes back as an Error before anything is drawn, reset
 * or queued. The commands hold the WindowFrames by reference, so it must outlive every use of them
 * by the runner. Screenshots and statistics are done when the command returns, whereas a drop has
 * only been queued by then and takes effect when the frame loop handles its events.
 */
#include "platform/sdl/window_commands.h"

#include <SDL.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/render/png.h"

namespace platform {

namespace {

// The path is null for the events that begin and complete a drop; the zeroed event then keeps a
// null file.
Status push_drop_event(std::uint32_t type, std::uint32_t window, const std::string* path) {
    SDL_Event event{};
    event.type = type;
    event.drop.windowID = window;
    event.drop.timestamp = SDL_GetTicks();
    // The receiver frees the text, as it does SDL's own.
    if (path) event.drop.file = SDL_strdup(path->c_str());
    if (SDL_PushEvent(&event) < 0) {
        // The event did not reach the queue, so no receiver will free the copy. SDL_free accepts
        // the null of an event without a path.
        SDL_free(event.drop.file);
        return Error{std::string("drop: SDL refused the event: ") + SDL_GetError()};
    }
    return Ok{};
}

} // namespace

void trace_frame_stats(Engine& engine, const FrameStats& s) {
    // Keeps three decimals, so 16.66667 is traced as 16.667.
    auto ms = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    engine.trace("frame_stats", {{"steps", s.steps},
                                 {"draws", s.draws},
                                 {"lateSteps", s.late_steps},
                                 {"holdUps", s.hold_ups},
                                 {"stepMeanMs", ms(s.step_mean_ms)},
                                 {"stepSdMs", ms(s.step_sd_ms)},
                                 {"stepMaxMs", ms(s.step_max_ms)},
                                 {"drawMeanMs", ms(s.draw_mean_ms)},
                                 {"drawSdMs", ms(s.draw_sd_ms)},
                                 {"drawMaxMs", ms(s.draw_max_ms)},
                                 {"wallMs", ms(s.wall_ms)},
                                 {"cpuMs", ms(s.cpu_ms)}});
}

void add_window_commands(ScriptRunner& runner, WindowFrames& frames) {
    runner.add_command("screenshot",
                       [&frames](const ScriptRunner::Arguments& a, ScriptRunner&) -> Status {
                           if (a.size() != 1) return Error{"usage: screenshot PATH.png"};
                           std::filesystem::path path = a[0];
                           // The comparison is exact: a name ending in .PNG is refused.
                           if (path.extension() != ".png")
                               return Error{"\"" + a[0] + "\" is not a .png file name"};
                           return write_png(path, frames.draw_now());
                       });
    runner.add_command("frame-stats",
                       [&frames](const ScriptRunner::Arguments& a, ScriptRunner& r) -> Status {
                           if (!a.empty()) return Error{"usage: frame-stats"};
                           // Taking the statistics also starts the next span, so they are taken
                           // once and handed straight on.
                           trace_frame_stats(r.engine(), frames.take_stats());
                           return Ok{};
                       });
    // `drop PATH...`, or `drop ["PATH", ...]` for paths with spaces.
    runner.add_command("drop",
                       [&frames](const ScriptRunner::Arguments& a, ScriptRunner&) -> Status {
                           std::vector<std::string> paths = a;
                           if (a.size() == 1 && a[0].starts_with('[')) {
                               // The last argument turns exceptions off: malformed text gives a
                               // discarded value, which is not an array.
                               auto list = nlohmann::json::parse(a[0], nullptr, false);
                               paths.clear();
                               if (list.is_array())
                                   for (const auto& item : list)
                                       if (item.is_string())
                                           paths.push_back(item.get<std::string>());
                               // Items that are not strings were skipped above, so a difference in
                               // count reveals them: ["a", 5] has two items but gives one path. A
                               // discarded value has size 1 against no paths and fails here too,
                               // while an empty list passes and is caught by the next check.
                               if (paths.size() != list.size())
                                   return Error{"drop: [\"PATH\", ...] takes strings"};
                           }
                           if (paths.empty())
                               return Error{"usage: drop PATH... | drop [\"PATH\", ...]"};
                           const std::uint32_t window = frames.window().id();
                           // The order matters, as the begin and complete events enclose the files
                           // of one drop: two paths make four events. The first push that is
                           // refused ends the command with its error.
                           if (auto ok = push_drop_event(SDL_DROPBEGIN, window, nullptr); !ok)
                               return ok;
                           for (const std::string& path : paths)
                               if (auto ok = push_drop_event(SDL_DROPFILE, window, &path); !ok)
                                   return ok;
                           return push_drop_event(SDL_DROPCOMPLETE, window, nullptr);
                       });
}

} // namespace platform
