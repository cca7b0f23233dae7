/*
 * Collects paths between a begin and a complete event and hands them over in one callback; a file
 * outside such a pair goes out at once.
 */
#include "platform/sdl/drop_gatherer.h"

#include <SDL_events.h>

#include <utility>

namespace platform {

bool DropGatherer::take(const SDL_Event& event) {
    switch (event.type) {
    case SDL_DROPBEGIN:
        m_open = true;
        m_paths.clear();
        return true;
    case SDL_DROPFILE:
        if (event.drop.file) {
            // The path is copied before SDL's string is freed.
            m_paths.emplace_back(event.drop.file);
            SDL_free(event.drop.file);
        }
        if (!m_open) m_on_drop(std::exchange(m_paths, {}));
        return true;
    case SDL_DROPTEXT:
        SDL_free(event.drop.file);
        return true;
    case SDL_DROPCOMPLETE:
        m_open = false;
        // A drop of text alone makes no call.
        if (!m_paths.empty()) m_on_drop(std::exchange(m_paths, {}));
        return true;
    default:
        return false;
    }
}

} // namespace platform
