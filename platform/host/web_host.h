#pragma once
// The browser host: the game on the page's canvas, stepped from the page's animation frames,
// touch, mouse and keys as touches, the sound through Web Audio, the data folder in the page's
// storage and downloads over fetch. It lives as long as the page: run() starts the page's frame
// loop and returns at once.

#include <memory>

#include "platform/host/host.h"
#include "platform/web/web_device.h"
#include "platform/web/web_runner.h"

namespace platform {

class WebHost : public Host {
public:
    WebHost();
    ~WebHost() override;

    // The page's own folders: the packed assets, the generated sounds and music, the storage.
    void adjust(EngineConfig& config) override;
    Status open(const EngineConfig& config) override;
    Engine& engine() override { return *m_engine; }
    int run(std::istream* script, const Commands& commands) override;
    void close() override {}

private:
    WebDevice* m_device = nullptr;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<WebRunner> m_runner;
};

} // namespace platform
