// The settings file named by --settings, read by the game (identifiers) and by the local
// services (their answers and timings), and the same text as the configuration resource: what
// cannot be used is reported and skipped, and what is kept is in range.

#include <fstream>
#include <memory>

#include "fuzz_support.h"
#include "platform/local/local_service_settings.h"
#include "services/game_define.h"
#include "services/global_setting.h"

namespace {

platform::Engine& engine() {
    static const std::unique_ptr<platform::Engine> engine = [] {
        platform::EngineConfig config;
        config.assets_folder = fuzz::scratch_folder() / "assets"; // no shipped settings
        config.data_folder = fuzz::scratch_folder() / "data";
        config.settings_file = fuzz::scratch_folder() / "settings.json";
        return fuzz::make_engine(config);
    }();
    return *engine;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_readers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    std::ofstream(engine().config().settings_file, std::ios::binary)
        .write(text.data(), std::streamsize(text.size()));
    GameDefine::Load(engine());
    const platform::LocalServiceSettings services = platform::read_local_service_settings(engine());
    for (float seconds : {services.adLoadDelay, services.adShowLength, services.pushInboxInterval})
        FUZZ_CHECK(seconds >= 0 && seconds <= 600);
    FUZZ_CHECK(platform::parse_rewarded_answer(services.adRewarded).ok());
    FUZZ_CHECK(platform::parse_interstitial_answer(services.adInterstitial).ok());

    (void)GlobalSetting::ParseConfig(std::string(text), "config.json.android");
    return 0;
}
