#pragma once
// Tells whether files may have arrived in a folder since the last look, without listing it:
// inotify on Linux, so that an idle look costs one system call and no allocation. Elsewhere
// (and where the watch cannot be set) there is no watch and the folder is listed at each look.

#include <filesystem>
#include <memory>

namespace platform {

class FolderWatch {
public:
    // Null where the folder cannot be watched.
    static std::unique_ptr<FolderWatch> open(const std::filesystem::path& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // True at the first call, and afterwards when a file was created, written or moved into
    // the folder since the last call, or when the watch was lost (then at every call).
    bool changed();
    // The next changed() is true: what the last look left behind is still to be taken.
    void look_again() { m_pending = true; }

private:
    explicit FolderWatch(int descriptor) : m_descriptor(descriptor) {}

    // Unused where there is no inotify (the browser).
    [[maybe_unused]] int m_descriptor;
    bool m_pending = true;
    [[maybe_unused]] bool m_lost = false;
};

} // namespace platform
