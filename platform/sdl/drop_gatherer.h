#pragma once
// Files dropped on the window, gathered into one drop of paths. SDL sends a drop of several
// files as a begin, one event a file and a complete; some systems send the files alone, each
// then a drop of its own. Dropped text (a link, say) is no path and is passed over.

#include <filesystem>
#include <functional>
#include <vector>

union SDL_Event;

namespace platform {

class DropGatherer {
public:
    using Paths = std::vector<std::filesystem::path>;
    explicit DropGatherer(std::function<void(Paths)> on_drop) : m_on_drop(std::move(on_drop)) {}

    // Whether the event was part of a drop; it is then taken (and its text freed).
    bool take(const SDL_Event& event);

private:
    std::function<void(Paths)> m_on_drop;
    Paths m_paths;
    bool m_open = false;
};

} // namespace platform
