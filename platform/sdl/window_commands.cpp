#include "platform/sdl/window_commands.h"

#include <cmath>

#include "platform/render/png.h"

namespace platform {

void trace_frame_stats(Engine& engine, const FrameStats& s) {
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
                           if (path.extension() != ".png")
                               return Error{"\"" + a[0] + "\" is not a .png file name"};
                           return write_png(path, frames.draw_now());
                       });
    runner.add_command("frame-stats",
                       [&frames](const ScriptRunner::Arguments& a, ScriptRunner& r) -> Status {
                           if (!a.empty()) return Error{"usage: frame-stats"};
                           trace_frame_stats(r.engine(), frames.take_stats());
                           return Ok{};
                       });
}

} // namespace platform
