// Crash test child: `player_store_crash_child DATA_FOLDER`. Opens the store in the folder, takes
// up the count of the record it finds there, and saves crash_record(k) for k = count + 1, + 2,
// ... until it is killed. After its first save it writes one byte to stdout, so the test knows
// that the kill lands inside the loop. It dies with the test process.

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/engine.h"
#include "platform/headless/headless_device.h"
#include "player/player_data_manager.h"
#include "tests/player/crash_record.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER\n", argv[0]);
        return 2;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);

    auto device = std::make_unique<platform::HeadlessDevice>();
    platform::HeadlessDevice& trace = *device;
    trace.set_keep_trace(false);
    bool failed = false;
    trace.on_trace = [&failed](const platform::HeadlessDevice::TraceLine& line) {
        if (line.event == "save_failed") failed = true;
    };
    platform::EngineConfig config;
    config.data_folder = argv[1];
    platform::Engine engine(std::move(device), config);

    auto& manager = engine.create_object("Player").add_component<PlayerDataManager>();
    bool announced = false;
    for (int k = manager.GetTotalPlayCount() + 1;; ++k) {
        manager.userData = crash_test::crash_record(k);
        manager.SaveUserData();
        if (failed) return 3;
        if (!announced) {
            if (::write(STDOUT_FILENO, "r", 1) != 1) return 4;
            announced = true;
        }
    }
}
