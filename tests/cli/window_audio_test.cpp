// `tapline window` when the audio device is missing or fails: the game runs on, silent, and
// says so in one line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/window_run.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace tapline::testing;

namespace {

struct DeviceFault {
    const char* name;
    const char* environment;
    const char* said;   // in the one line on stderr
    const char* driver; // of the trace's first `audio` event
};

} // namespace

TEST_F(WindowRun, DeviceFaultsLeaveTheGameRunningSilently) {
    const std::vector<DeviceFault> faults = {
        {"no audio driver", "SDL_AUDIODRIVER=none-such", "no sound", "none"},
        // SDL's disk driver writing to a full disk loses its device after a buffer or two.
        {"a device lost during the game",
         "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/full SDL_DISKAUDIODELAY=5",
         "the audio device stopped", "disk"},
    };
    const fs::path script = folder / "script.txt";
    std::ofstream(script) << "until scene Lobby\nseconds 4\n";
    for (const DeviceFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        const fs::path trace_file = folder / "trace.jsonl";
        const fs::path err_file = folder / "err";
        const int code =
            Shell(std::string("SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ") +
                  fault.environment + " " + TAPLINE_BINARY_DIR + "/cli/tapline window --script " +
                  script.string() + " --trace " + trace_file.string() + " 2>" + err_file.string());
        std::ifstream err_in(err_file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(err_in, line);)
            lines.push_back(line);
        EXPECT_EQ(code, 0);
        std::vector<std::string> ours;
        for (const std::string& line : lines) {
            if (line.rfind("tapline:", 0) == 0) ours.push_back(line);
            EXPECT_EQ(line.find("ALSA lib"), std::string::npos) << "the driver's own noise";
        }
        ASSERT_FALSE(ours.empty());
        EXPECT_NE(ours[0].find(fault.said), std::string::npos) << ours[0];
        const std::vector<json> trace = ReadTrace(trace_file);
        const std::vector<json> audio = Events(trace, "audio");
        ASSERT_FALSE(audio.empty());
        EXPECT_EQ(audio[0]["driver"], fault.driver);
        const json frame_stats = Events(trace, "frame_stats").at(0);
        EXPECT_GE(frame_stats["steps"].get<int>(), 250) << "the game went on at its pace";
        EXPECT_EQ(frame_stats["holdUps"], 0);
    }
}
