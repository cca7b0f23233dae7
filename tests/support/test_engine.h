#pragma once
// A headless engine for unit tests: a fresh temporary data folder, the source tree's assets,
// and frame stepping with scripted touches.

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/engine.h"
#include "platform/headless/headless_device.h"

namespace tapline::testing {

inline std::filesystem::path make_temp_folder(const std::string& tag) {
    std::random_device rd;
    auto folder = std::filesystem::temp_directory_path() /
                  ("tapline-test-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(folder);
    return folder;
}

class TestEngine {
public:
    // `config`: the run's settings besides its folders, which are the tests' own.
    explicit TestEngine(platform::ScreenSize screen = {}, std::string language = "en",
                        std::filesystem::path data_folder = {}, platform::EngineConfig config = {})
        : m_data(data_folder.empty() ? make_temp_folder("data") : data_folder),
          m_owns_data(data_folder.empty()) {
        auto device = std::make_unique<platform::HeadlessDevice>(screen, std::move(language));
        m_device = device.get();
        config.assets_folder = std::filesystem::path(TAPLINE_SOURCE_DIR) / "assets";
        config.extra_asset_folders = {std::filesystem::path(TAPLINE_BINARY_DIR) / "generated"};
        config.data_folder = m_data;
        m_engine = std::make_unique<platform::Engine>(std::move(device), config);
    }
    ~TestEngine() {
        m_engine.reset();
        if (m_owns_data) std::filesystem::remove_all(m_data);
    }

    platform::Engine& engine() { return *m_engine; }
    platform::HeadlessDevice& device() { return *m_device; }
    const std::filesystem::path& data_folder() const { return m_data; }

    // The next frame's input; consumed by step().
    platform::FrameInput& next_input() { return m_input; }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            m_engine->settle_background_work();
            // A frame is 20 ms whatever the real time, so step(50) advances the engine by one
            // second.
            m_engine->run_frame(m_input, 1.0 / 50.0);
        }
    }

private:
    std::filesystem::path m_data;
    bool m_owns_data;
    platform::HeadlessDevice* m_device = nullptr;
    std::unique_ptr<platform::Engine> m_engine;
    platform::FrameInput m_input;
};

} // namespace tapline::testing
