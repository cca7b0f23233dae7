// The replay file of `simulate --replay`: any text is read or refused with a message, and the
// touch lists it gives hold only frames and positions the engine can take.

#include <cmath>

#include "cli/replay_input.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_readers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto replay = ParseReplay(std::string(fuzz::text(data, size)), "replay.json");
    if (!replay) {
        FUZZ_CHECK(replay.error().message.rfind("replay.json", 0) == 0);
        return 0;
    }
    for (const auto& [frame, touches] : *replay) {
        FUZZ_CHECK(frame >= 0);
        for (const platform::Touch& touch : touches)
            FUZZ_CHECK(std::isfinite(touch.position.x) && std::isfinite(touch.position.y) &&
                       std::isfinite(touch.delta_position.x) &&
                       std::isfinite(touch.delta_position.y));
    }
    return 0;
}
