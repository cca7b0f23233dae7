#pragma once
// The headless script driver: the script runner over frames run at a fixed step, as fast as the
// machine allows. Background work is settled before every frame, so the same script gives the
// same trace.

#include "platform/headless/headless_device.h"
#include "platform/script/script_runner.h"

namespace platform {

class HeadlessFrames : public FrameDriver {
public:
    explicit HeadlessFrames(Engine& engine) : m_engine(engine) {}
    Status run_frame(FrameInput& scripted, double time_step) override;

private:
    Engine& m_engine;
};

class HeadlessRunner : private HeadlessFrames, public ScriptRunner {
public:
    HeadlessRunner(Engine& engine, HeadlessDevice& device, Options options)
        : HeadlessFrames(engine), ScriptRunner(engine, *this, options), m_device(device) {}

    HeadlessDevice& device() { return m_device; }

private:
    HeadlessDevice& m_device;
};

} // namespace platform
