// The headless script: every line read and run by the driver on a fresh engine with the local
// push and ad services (the application itself is not built here), the run bounded in frames.
// Whatever the script says fails its line or runs; nothing ends the process.

#include <memory>
#include <sstream>

#include "fuzz_support.h"
#include "platform/headless/headless_runner.h"
#include "platform/local/local_ad_network.h"
#include "platform/local/local_push_notifications.h"
#include "platform/services/ad_network.h"
#include "platform/services/push_notifications.h"
#include "scenes/service_commands.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_readers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::EngineConfig config;
    config.data_folder = fuzz::scratch_folder() / "script";
    // Fresh for every script: one that quits ends its engine for good.
    const std::unique_ptr<platform::Engine> owned = fuzz::make_engine(config);
    platform::Engine& engine = *owned;
    auto& device = static_cast<platform::HeadlessDevice&>(engine.device());
    const std::string text(fuzz::text(data, size));
    const platform::LocalServiceSettings settings;
    // The ad network starts a thread: a wait of milliseconds, so only for scripts that use it.
    if (text.find("ad ") != std::string::npos)
        engine.module<platform::AdNetworkModule>().set_network(
            std::make_unique<platform::LocalAdNetwork>(engine, settings));
    engine.module<platform::PushNotificationsModule>().set_push(
        std::make_unique<platform::LocalPushNotifications>(engine, settings));

    platform::HeadlessRunner runner(engine, device, {50, 500});
    AddServiceCommands(runner);
    std::istringstream script{text};
    const int code = runner.run_script(script);
    FUZZ_CHECK(code == 0 || code == 1);
    return 0;
}
