#include "platform/headless/headless_runner.h"

namespace platform {

Status HeadlessFrames::run_frame(FrameInput& scripted, double time_step) {
    m_engine.settle_background_work();
    m_engine.run_frame(scripted, time_step);
    return Ok{};
}

} // namespace platform
