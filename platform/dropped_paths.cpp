#include "platform/dropped_paths.h"

namespace platform {

void DroppedPaths::drop(std::vector<std::filesystem::path> paths) {
    if (paths.empty()) return;
    // Posts are dropped with the engine, which owns this module: `this` outlives the post.
    m_engine.post([this, paths = std::move(paths)] { dropped.emit(paths); });
}

} // namespace platform
