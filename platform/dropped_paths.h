#pragma once
// Files and folders the player dropped on the application (dragged onto the desktop window). A
// backend hands each drop over between frames; subscribers get it at the start of the next
// frame, with the main-thread posts, in the order of the drops. What the paths are for is the
// application's business: the engine only carries them.
//
//   m_drops = engine.module<DroppedPaths>().dropped.subscribe(
//       [this](const std::vector<std::filesystem::path>& paths) { ... });

#include <filesystem>
#include <vector>

#include "platform/engine.h"
#include "platform/event.h"

namespace platform {

class DroppedPaths : public EngineModule {
public:
    explicit DroppedPaths(Engine& engine) : m_engine(engine) {}

    // Backends, on the main thread: one drop of one or more paths, in the order dropped.
    void drop(std::vector<std::filesystem::path> paths);

    Event<const std::vector<std::filesystem::path>&> dropped;

private:
    Engine& m_engine;
};

} // namespace platform
