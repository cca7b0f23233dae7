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

#include "platform/host/headless_host.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/png.h"
#include "platform/render/renderer.h"
#include "scenes/run_game.h"

namespace {

int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "tapline_render_preview: %s\n", message.c_str());
    return code;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto options = ParseGameOptions("preview", args);
    if (!options) return Fail(options.error().message, 2);
    if (!options->script) options->script = "-";
    const platform::ScreenSize screen = options->screen;

    auto context = platform::OffscreenContext::create(screen.width, screen.height);
    if (!context) return Fail(context.error().message, 1);
    auto renderer = platform::Renderer::create({platform::find_default_fonts()});
    if (!renderer) return Fail(renderer.error().message, 1);

    auto screenshot = [&](const platform::ScriptRunner::Arguments& a,
                          platform::ScriptRunner& r) -> platform::Status {
        if (a.empty()) return platform::Error{"screenshot needs a file name"};
        platform::ScreenSize drawable = screen;
        if (a.size() > 1) {
            auto size = ParseScreenSize(a[1]);
            if (!size) return platform::Error{"screenshot takes PATH.png [WxH]"};
            drawable = *size;
        }
        (*context)->resize(drawable.width, drawable.height);
        platform::RenderTarget target =
            platform::letterbox(screen, drawable.width, drawable.height);
        (*renderer)->draw(r.engine(), target);
        const platform::RenderStats& stats = (*renderer)->stats();
        r.engine().trace("screenshot", {{"path", a[0]},
                                        {"drawCalls", stats.draw_calls},
                                        {"vertices", stats.vertices},
                                        {"textures", stats.textures}});
        return platform::write_png(a[0], (*renderer)->read_pixels(target));
    };
    platform::HeadlessHost::Options hostOptions;
    hostOptions.screen = screen;
    hostOptions.language = ChooseLanguage(*options);
    hostOptions.trace = &std::cout;
    platform::HeadlessHost* hosted = nullptr;
    hostOptions.extra = [&](platform::ScriptRunner& runner) {
        // The dissolve's picture of the old screen, drawn as the screen stands at the capture.
        hosted->device().set_capture([&] {
            (*context)->resize(screen.width, screen.height);
            platform::RenderTarget target =
                platform::letterbox(screen, screen.width, screen.height);
            (*renderer)->draw(hosted->engine(), target);
            return (*renderer)->read_pixels(target);
        });
        runner.add_command("screenshot", screenshot);
    };
    platform::HeadlessHost host(hostOptions);
    hosted = &host;
    return RunGame(host, *options);
}
