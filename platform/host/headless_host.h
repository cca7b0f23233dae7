#pragma once
// The deterministic host: frames at a fixed step as fast as the machine allows, background work
// settled before every frame, the trace on a stream, sound recorded to a file on request.

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/audio/offline_recorder.h"
#include "platform/headless/headless_device.h"
#include "platform/host/host.h"

namespace platform {

class HeadlessHost : public Host {
public:
    struct Options {
        ScreenSize screen{720, 1280};
        std::string language = "en";
        int fps = 50;
        long long max_frames = 0;
        std::chrono::milliseconds timeout{0};
        std::ostream* trace = nullptr;        // where the trace goes, line by line
        std::optional<std::string> audio_out; // a WAV file of what is heard
        Commands extra; // script commands of the caller's, added after the game's
    };

    explicit HeadlessHost(Options options);
    ~HeadlessHost() override;

    Status open(const EngineConfig& config) override;
    Engine& engine() override { return *m_engine; }
    int run(std::istream* script, const Commands& commands) override;
    void close() override;

    HeadlessDevice& device() { return *m_device; }
    // One frame, for drivers that make their own input (simulate, replay).
    void frame(FrameInput& input, double time_step);
    double time_step() const { return 1.0 / m_options.fps; }

private:
    Options m_options;
    HeadlessDevice* m_device = nullptr;
    std::unique_ptr<Engine> m_engine;
    OfflineRecorder* m_recorder = nullptr;
};

} // namespace platform
