/*
 * Condenses queued inotify events into a yes-or-no answer about a folder. open() sets up a
 * non-blocking descriptor, and changed() drains it into two flags: one is cleared once reported,
 * the other stays set when the watch is lost. Without inotify, open() returns null.
 */
#include "platform/local/folder_watch.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#define TAPLINE_HAS_INOTIFY 1
#endif

namespace platform {

#ifdef TAPLINE_HAS_INOTIFY

std::unique_ptr<FolderWatch> FolderWatch::open(const std::filesystem::path& folder) {
    int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) return nullptr;
    constexpr std::uint32_t kEvents =
        IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    // IN_ONLYDIR makes this fail when the path is not a directory.
    if (inotify_add_watch(descriptor, folder.c_str(), kEvents | IN_ONLYDIR) < 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<FolderWatch>(new FolderWatch(descriptor));
}

FolderWatch::~FolderWatch() {
    ::close(m_descriptor);
}

bool FolderWatch::changed() {
    if (m_lost) return true;
    // Aligned because the event records are read in place.
    alignas(inotify_event) char events[4096];
    for (;;) {
        ssize_t got = ::read(m_descriptor, events, sizeof events);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Nothing more queued; anything else means the watch cannot be trusted.
            if (errno != EAGAIN) m_lost = true;
            break;
        }
        m_pending = true;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // The folder itself went away or moved (the watch ends), or events were dropped.
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW))
                m_lost = true;
            // Records vary in length: a 16-byte header followed by 16 bytes of name moves on by
            // 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    const bool pending = m_pending || m_lost;
    // Only this flag is reset, so a lost watch keeps answering true.
    m_pending = false;
    return pending;
}

#else

std::unique_ptr<FolderWatch> FolderWatch::open(const std::filesystem::path&) {
    return nullptr;
}

FolderWatch::~FolderWatch() = default;

bool FolderWatch::changed() {
    return true;
}

#endif

} // namespace platform
