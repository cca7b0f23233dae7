// The browser's composition root: the page's engine with the game's scenes, our own outside
// services with the browser's download client, the renderer, and the frame loop. The engine
// lives as long as the page.

#include <emscripten.h>

#include <cstdio>
#include <memory>

#include "platform/local/local_services.h"
#include "platform/preferences.h"
#include "platform/resources.h"
#include "platform/web/web_cloud_storage.h"
#include "platform/web/web_device.h"
#include "platform/web/web_hooks.h"
#include "platform/web/web_runner.h"
#include "scenes/application.h"

namespace {

namespace fs = std::filesystem;

// clang-format off
EM_JS(char*, tapline_page_folder_address, (const char* name), {
    var address = new URL(UTF8ToString(name), location.href);
    address.search = "";
    address.hash = "";
    var text = address.href;
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

// The shipped bucket ("local") is the page's own bucket/ folder, served beside it; any other
// bucket setting (gs://, https://) stands as it is.
fs::path settings_for_this_page(const fs::path& assets) {
    auto text = platform::read_file(assets / "settings.json");
    auto shipped = text ? platform::parse_json(*text, "settings.json")
                        : platform::Result<nlohmann::ordered_json>(text.error());
    if (shipped && shipped->is_object() && shipped->value("bucketUrl", "local") != "local")
        return {};
    char* address = tapline_page_folder_address("bucket/");
    nlohmann::ordered_json overlay = {{"bucketUrl", address}};
    std::free(address);
    const fs::path file = "/tmp/tapline-page-settings.json";
    if (auto written = platform::write_file_atomically(file, overlay.dump()); !written) {
        std::fprintf(stderr, "tapline: %s\n", written.error().message.c_str());
        return {};
    }
    return file;
}

struct Page {
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<platform::WebRunner> runner;
};
Page* g_page = nullptr;

} // namespace

int main() {
    auto device = std::make_unique<platform::WebDevice>();
    platform::WebDevice& deviceRef = *device;
    platform::EngineConfig config;
    config.assets_folder = "/assets";
    config.extra_asset_folders = {"/generated"};
    config.data_folder = "/data";
    config.settings_file = settings_for_this_page(config.assets_folder);
    config.time_step = platform::WebRunner::kStep;
    config.back_asks_before_quitting = true;

    g_page = new Page;
    g_page->engine = std::make_unique<platform::Engine>(std::move(device), config);
    platform::Engine& engine = *g_page->engine;
    platform::install_local_services(engine);
    engine.module<platform::CloudStorageModule>().set_storage(
        std::make_unique<platform::WebCloudStorage>(engine));

    platform::WebRunnerOptions options;
    // Cut down at build time to what the game can show (see web/CMakeLists.txt).
    options.fonts = {{"/fonts/korean.otf", "", nullptr}, {"/fonts/latin.ttf", "", nullptr}};
    g_page->runner = std::make_unique<platform::WebRunner>(engine, deviceRef, options);
    platform::WebRunner& runner = *g_page->runner;
    if (!runner.ready()) return 1;
    platform::install_page_hooks(engine, runner);
    if (auto started = StartApplication(engine); !started) {
        std::fprintf(stderr, "tapline: %s\n", started.error().message.c_str());
        return 1;
    }
    runner.start();
    return 0;
}
