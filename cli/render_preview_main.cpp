// tapline_render_preview: runs a headless script and draws the scenes with the real renderer
// into PNG files, without a window (an offscreen OpenGL ES context). For looking at every scene
// and popup on a machine without a display.
//
//   tapline_render_preview [--script FILE|-] [--screen WxH] [common options]
// The script takes the headless commands plus `screenshot PATH.png [WxH]`: the scenes as they
// stand, drawn at the logical screen size, or into a WxH drawable (letterboxed).

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "cli/game_commands.h"
#include "cli/lobby_commands.h"
#include "cli/options.h"
#include "cli/play_commands.h"
#include "cli/service_commands.h"
#include "platform/headless/headless_device.h"
#include "platform/headless/headless_runner.h"
#include "platform/local/local_services.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/png.h"
#include "platform/render/renderer.h"
#include "scenes/application.h"

namespace {

int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "tapline_render_preview: %s\n", message.c_str());
    return code;
}

bool ParseSize(const std::string& text, int& width, int& height) {
    char x = 0;
    return std::sscanf(text.c_str(), "%d%c%d", &width, &x, &height) == 3 && x == 'x' && width > 0 &&
           height > 0 && width <= 8192 && height <= 8192;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto common = TakeCommonOptions(args);
    if (!common) return Fail(common.error().message, 2);
    std::string script = "-";
    platform::ScreenSize screen{720, 1280};
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--script" && i + 1 < args.size()) {
            script = args[++i];
        } else if (args[i] == "--screen" && i + 1 < args.size()) {
            if (!ParseSize(args[++i], screen.width, screen.height))
                return Fail("--screen takes WxH, for example 720x1280", 2);
        } else {
            return Fail("unknown option " + args[i], 2);
        }
    }
    std::ifstream file;
    std::istream* input = &std::cin;
    if (script != "-") {
        file.open(script);
        if (!file) return Fail("cannot read the script " + script, 2);
        input = &file;
    }

    auto context = platform::OffscreenContext::create(screen.width, screen.height);
    if (!context) return Fail(context.error().message, 1);
    auto renderer = platform::Renderer::create({platform::find_default_fonts()});
    if (!renderer) return Fail(renderer.error().message, 1);

    TemporaryFolder temporary("preview");
    std::filesystem::path dataFolder = common->dataDir ? *common->dataDir : temporary.path();
    auto device = std::make_unique<platform::HeadlessDevice>(screen, ChooseLanguage(*common));
    device->set_keep_trace(false);
    device->set_trace_stream(&std::cout);
    platform::HeadlessDevice& deviceRef = *device;
    platform::Engine engine(std::move(device), MakeEngineConfig(*common, dataFolder));
    platform::install_local_services(engine);
    if (auto started = StartApplication(engine); !started) return Fail(started.error().message, 1);
    // The dissolve's picture of the old screen, drawn as the screen stands at the capture.
    deviceRef.set_capture([&] {
        (*context)->resize(screen.width, screen.height);
        platform::RenderTarget target = platform::letterbox(screen, screen.width, screen.height);
        (*renderer)->draw(engine, target);
        return (*renderer)->read_pixels(target);
    });
    platform::HeadlessRunner runner(engine, deviceRef, {});
    AddGameCommands(runner);
    AddServiceCommands(runner);
    AddLobbyCommands(runner);
    AddPlayCommands(runner);
    runner.add_command("screenshot",
                       [&](const platform::ScriptRunner::Arguments& a,
                           platform::ScriptRunner& r) -> platform::Status {
                           if (a.empty()) return platform::Error{"screenshot needs a file name"};
                           int width = screen.width, height = screen.height;
                           if (a.size() > 1 && !ParseSize(a[1], width, height))
                               return platform::Error{"screenshot takes PATH.png [WxH]"};
                           (*context)->resize(width, height);
                           platform::RenderTarget target =
                               platform::letterbox(screen, width, height);
                           (*renderer)->draw(r.engine(), target);
                           const platform::RenderStats& stats = (*renderer)->stats();
                           r.engine().trace("screenshot", {{"path", a[0]},
                                                           {"drawCalls", stats.draw_calls},
                                                           {"vertices", stats.vertices},
                                                           {"textures", stats.textures}});
                           return platform::write_png(a[0], (*renderer)->read_pixels(target));
                       });
    return runner.run_script(*input);
}
