#pragma once
// The whole application on a headless engine, for tests of scene flow and the managers.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/scene_control_manager.h"
#include "platform/local/local_services.h"
#include "scenes/application.h"
#include "tests/support/test_engine.h"

namespace tapline::testing {

class GameApp {
public:
    explicit GameApp(platform::ScreenSize screen = {}, std::string language = "en",
                     std::filesystem::path dataFolder = {}, platform::EngineConfig config = {})
        : m_engine(screen, std::move(language), std::move(dataFolder), std::move(config)) {
        platform::install_local_services(engine());
        auto started = StartApplication(engine());
        EXPECT_TRUE(started) << (started ? "" : started.error().message);
    }

    platform::Engine& engine() { return m_engine.engine(); }
    platform::HeadlessDevice& device() { return m_engine.device(); }
    TestEngine& test() { return m_engine; }
    void step(int frames = 1) { m_engine.step(frames); }

    bool SceneShown(const std::string& name) {
        return engine().active_scene()->name() == name && !engine().scene_change_pending() &&
               !SceneControlManager::Instance().loadSceneCoroutine.running();
    }
    // Steps until the scene is shown and no change runs; false after `max` frames.
    bool RunUntilScene(const std::string& name, int max = 2000) {
        for (int i = 0; i < max; ++i) {
            if (SceneShown(name)) return true;
            step();
        }
        return SceneShown(name);
    }

    // Trace events of one kind, in order.
    std::vector<nlohmann::ordered_json> Events(const std::string& event) const {
        std::vector<nlohmann::ordered_json> found;
        for (const auto& line : m_engine_device().trace_lines())
            if (line.event == event) found.push_back(line.fields);
        return found;
    }

private:
    const platform::HeadlessDevice& m_engine_device() const {
        return const_cast<TestEngine&>(m_engine).device();
    }
    TestEngine m_engine;
};

} // namespace tapline::testing
