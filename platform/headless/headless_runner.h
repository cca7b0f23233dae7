#pragma once
// The headless script driver: the script runner over frames run at a fixed step, as fast as the
// machine allows. Background work is settled before every frame, so the same script gives the
// same trace. A download ends by its own limits (a stalled server, the size limit); the run's
// wall-clock limit also ends a wait for one, and a long wait says so on stderr.

#include "platform/headless/headless_device.h"
#include "platform/script/script_runner.h"

namespace platform {

class HeadlessFrames : public FrameDriver {
public:
    // `timeout` (0: none) bounds the waits for background work, counted from now.
    explicit HeadlessFrames(Engine& engine, std::chrono::milliseconds timeout = {})
        : m_engine(engine), m_timeout(timeout), m_deadline(deadline_after(timeout)) {}
    Status run_frame(FrameInput& scripted, double time_step) override;

private:
    Engine& m_engine;
    std::chrono::milliseconds m_timeout;
    std::chrono::steady_clock::time_point m_deadline;
};

class HeadlessRunner : private HeadlessFrames, public ScriptRunner {
public:
    HeadlessRunner(Engine& engine, HeadlessDevice& device, Options options)
        : HeadlessFrames(engine, options.timeout), ScriptRunner(engine, *this, options),
          m_device(device) {}

    HeadlessDevice& device() { return m_device; }

private:
    HeadlessDevice& m_device;
};

} // namespace platform
