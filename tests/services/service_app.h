#pragma once
// The whole application on a headless engine over a data folder the test chooses, so that a
// second run can find what the first one saved; and readers of the service trace.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/scene_control_manager.h"
#include "platform/local/local_services.h"
#include "scenes/application.h"
#include "tests/support/test_engine.h"

namespace tapline::testing {

class ServiceApp {
public:
    explicit ServiceApp(const std::filesystem::path& dataFolder)
        : m_test(platform::ScreenSize{720, 1280}, "en", dataFolder) {
        platform::install_local_services(engine());
        auto started = StartApplication(engine());
        EXPECT_TRUE(started) << (started ? "" : started.error().message);
    }

    platform::Engine& engine() { return m_test.engine(); }
    TestEngine& test() { return m_test; }
    void step(int frames = 1) { m_test.step(frames); }

    bool SceneShown(const std::string& name) {
        return engine().active_scene()->name() == name && !engine().scene_change_pending() &&
               !SceneControlManager::Instance().loadSceneCoroutine.running();
    }
    bool RunUntilScene(const std::string& name, int max = 2000) {
        for (int i = 0; i < max && !SceneShown(name); ++i)
            step();
        return SceneShown(name);
    }

    std::vector<platform::HeadlessDevice::TraceLine> Events(const std::string& event) const {
        std::vector<platform::HeadlessDevice::TraceLine> found;
        for (const auto& line : const_cast<TestEngine&>(m_test).device().trace_lines())
            if (line.event == event) found.push_back(line);
        return found;
    }
    // The funnel labels sent so far, in order.
    std::vector<std::string> FunnelSteps() const {
        std::vector<std::string> steps;
        for (const auto& line : Events("analytics"))
            if (line.fields["name"] == "INITIAL_LAUNCH_FUNNEL")
                steps.push_back(line.fields["params"]["step"]);
        return steps;
    }

private:
    TestEngine m_test;
};

// A data folder that outlives several runs of one test.
class DataFolder {
public:
    DataFolder() : m_path(make_temp_folder("services")) {}
    ~DataFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace tapline::testing
