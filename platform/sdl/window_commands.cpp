#include "platform/sdl/window_commands.h"

#include "platform/render/png.h"

namespace platform {

void add_window_commands(ScriptRunner& runner, WindowFrames& frames) {
    runner.add_command("screenshot",
                       [&frames](const ScriptRunner::Arguments& a, ScriptRunner&) -> Status {
                           if (a.size() != 1) return Error{"usage: screenshot PATH.png"};
                           std::filesystem::path path = a[0];
                           if (path.extension() != ".png")
                               return Error{"\"" + a[0] + "\" is not a .png file name"};
                           return write_png(path, frames.draw_now());
                       });
}

} // namespace platform
