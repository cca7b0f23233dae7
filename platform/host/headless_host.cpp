/*
 * Builds an engine over a headless device and drives it by script or one frame at a time. open()
 * must succeed before run() or frame(), which use the engine unchecked. run() ends by flushing the
 * trace and finishing the recording, even when there was no script.
 */
#include "platform/host/headless_host.h"

#include <cstdio>

#include "platform/headless/headless_runner.h"
#include "platform/local/local_services.h"

namespace platform {

HeadlessHost::HeadlessHost(Options options) : m_options(std::move(options)) {}

HeadlessHost::~HeadlessHost() {
    close();
}

void HeadlessHost::close() {
    // The recorder and the device live inside the engine, so neither pointer may outlast it. A
    // second close(), as from the destructor, finds nulls and does nothing.
    m_recorder = nullptr;
    m_engine.reset();
    m_device = nullptr;
}

Status HeadlessHost::open(const EngineConfig& config) {
    auto device = std::make_unique<HeadlessDevice>(m_options.screen, m_options.language);
    device->set_keep_trace(false);
    device->set_trace_stream(m_options.trace);
    m_device = device.get();
    EngineConfig stepped = config;
    // Replaces the caller's step so that the engine and the script agree: 50 fps gives 0.02 s.
    stepped.time_step = time_step();
    m_engine = std::make_unique<Engine>(std::move(device), stepped);
    install_local_services(*m_engine);
    if (m_options.audio_out) {
        m_recorder = &m_engine->module<OfflineRecorder>();
        if (auto recording = m_recorder->start(*m_options.audio_out); !recording)
            return recording.error();
    }
    return Ok{};
}

void HeadlessHost::frame(FrameInput& input, double step) {
    m_engine->settle_background_work();
    m_engine->run_frame(input, step);
}

int HeadlessHost::run(std::istream* script, const Commands& commands) {
    int code = 0;
    if (script) {
        HeadlessRunner runner(*m_engine, *m_device,
                              {.fps = m_options.fps,
                               .max_frames = m_options.max_frames,
                               .timeout = m_options.timeout});
        if (commands) commands(runner);
        if (m_options.extra) m_options.extra(runner);
        code = runner.run_script(*script);
    }
    if (m_options.trace) m_options.trace->flush();
    if (m_recorder)
        if (auto recorded = m_recorder->finish(); !recorded) {
            std::fprintf(stderr, "tapline: %s\n", recorded.error().message.c_str());
            // A failed recording turns a success into 1 but leaves the script's own failure code
            // standing.
            if (code == 0) code = 1;
        }
    return code;
}

} // namespace platform
