/*
 * Sets the engine up inside a browser page. adjust() fixes the folders and the step and may write
 * a settings overlay, so its result has to be in the configuration given to open(). open() then
 * builds the engine, swaps in the page's storage, HTTP client and text prompt, and creates the
 * runner. run() only starts that runner, so the host must stay alive after it returns.
 */
#include "platform/host/web_host.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "platform/local/local_services.h"
#include "platform/preferences.h"
#include "platform/resources.h"
#include "platform/web/web_cloud_storage.h"
#include "platform/web/web_hooks.h"
#include "platform/web/web_http_client.h"
#include "platform/web/web_text_prompt.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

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
    // Returns an empty path when the shipped settings name another bucket. Settings that are
    // missing, unreadable or without a bucketUrl count as "local" and get the overlay.
    auto text = read_file(assets / "settings.json");
    auto shipped =
        text ? parse_json(*text, "settings.json") : Result<nlohmann::ordered_json>(text.error());
    if (shipped && shipped->is_object() && shipped->value("bucketUrl", "local") != "local")
        return {};
    // The address is resolved against the page's own: a page at /game/index.html gives
    // /game/bucket/. The script allocates the text with malloc, so it is freed here, once the JSON
    // holds its own copy.
    char* address = tapline_page_folder_address("bucket/");
    nlohmann::ordered_json overlay = {{"bucketUrl", address}};
    std::free(address);
    const fs::path file = "/tmp/tapline-page-settings.json";
    // A failed write is reported but does not stop the start; the caller gets an empty path, as if
    // no overlay were needed.
    if (auto written = write_file_atomically(file, overlay.dump()); !written) {
        std::fprintf(stderr, "tapline: %s\n", written.error().message.c_str());
        return {};
    }
    return file;
}

} // namespace

WebHost::WebHost() = default;
WebHost::~WebHost() = default;

void WebHost::adjust(EngineConfig& config) {
    config.assets_folder = "/assets";
    config.extra_asset_folders = {"/generated"};
    config.data_folder = "/data";
    // Reads settings.json from the assets folder, so that folder must be set first.
    config.settings_file = settings_for_this_page(config.assets_folder);
    config.time_step = WebRunner::kStep;
    config.back_asks_before_quitting = true;
}

Status WebHost::open(const EngineConfig& config) {
    auto device = std::make_unique<WebDevice>();
    // Kept before the move: the engine takes the device over, and the runner below needs it too.
    m_device = device.get();
    m_engine = std::make_unique<Engine>(std::move(device), config);
    install_local_services(*m_engine);
    m_engine->module<CloudStorageModule>().set_storage(
        std::make_unique<WebCloudStorage>(*m_engine));
    m_engine->module<HttpClientModule>().set_client(std::make_unique<WebHttpClient>(*m_engine));
    install_web_text_prompt(*m_engine);

    WebRunnerOptions options;
    // Cut down at build time to what the game can show (see web/CMakeLists.txt).
    options.fonts = {{"/fonts/korean.otf", "", nullptr}, {"/fonts/latin.ttf", "", nullptr}};
    m_runner = std::make_unique<WebRunner>(*m_engine, *m_device, options);
    // Checked before the page hooks go in, so a page without a usable canvas gets an error and no
    // hooks.
    if (!m_runner->ready()) return Error{"the page's canvas has no WebGL 2 context"};
    install_page_hooks(*m_engine, *m_runner);
    return Ok{};
}

int WebHost::run(std::istream*, const Commands&) {
    // Neither the script nor the commands are used here, and 0 says only that the runner was
    // started.
    m_runner->start();
    return 0;
}

} // namespace platform
