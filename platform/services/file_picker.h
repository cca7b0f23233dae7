#pragma once
// The device's own file picker, where it has one (the browser's). The backend that has one
// installs its opener at start-up; what becomes of the picked files is the backend's business.

#include <functional>
#include <utility>

#include "platform/engine.h"

namespace platform {

class FilePickerModule : public EngineModule {
public:
    explicit FilePickerModule(Engine&) {}

    void set_opener(std::function<void()> opener) { m_opener = std::move(opener); }
    bool available() const { return static_cast<bool>(m_opener); }
    // Call it from a tap's handling: browsers open a picker only shortly after a gesture.
    void open() const {
        if (m_opener) m_opener();
    }

private:
    std::function<void()> m_opener;
};

} // namespace platform
