// Push notifications as the push command and the inbox bring them: read as bounded data, every
// inbox file taken out of the inbox once, and the jewel gift read from whatever is delivered.

#include <fstream>
#include <memory>

#include "fuzz_support.h"
#include "platform/local/local_push_notifications.h"
#include "services/first_load_game.h"

namespace {

platform::Engine& engine() {
    static const std::unique_ptr<platform::Engine> engine = [] {
        platform::EngineConfig config;
        config.data_folder = fuzz::scratch_folder() / "push";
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
    platform::LocalServiceSettings settings;
    settings.pushInboxInterval = 0;
    platform::LocalPushNotifications push(engine(), settings);
    int delivered = 0;
    push.start_initialization("fuzz", "");
    push.set_opened_handler([&](const platform::OpenedNotification& opened) {
        FUZZ_CHECK(opened.payload.additional_data.is_object());
        (void)FirstLoadGame::GainJewelAmount(opened.payload.additional_data);
        ++delivered;
    });
    push.finish_initialization();

    const bool command = push.open(text, "push command").ok();
    const std::filesystem::path file = push.inbox() / "notification.json";
    std::ofstream(file, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    push.pump(0);
    FUZZ_CHECK(!std::filesystem::exists(file));
    FUZZ_CHECK(delivered == (command ? 2 : 0));
    std::error_code ec;
    std::filesystem::remove(file.string() + ".rejected", ec);
    return 0;
}
