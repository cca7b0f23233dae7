#pragma once
// Our own analytics service: every event is appended as one JSON line to "analytics.jsonl" in
// the data folder, {"name", "value", "params", "time"} (game time in seconds), and traced as
// `analytics` (`name`, `params`, `value`). Nothing is sent anywhere. A file that cannot be
// written is reported once on stderr; the events are still traced.

#include <filesystem>
#include <fstream>

#include "platform/engine.h"
#include "platform/services/analytics.h"

namespace platform {

class LocalAnalytics final : public Analytics {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    explicit LocalAnalytics(Engine& engine);

    // The completion handler runs on the main thread at the start of the next frame.
    void initialize(std::function<void()> on_complete) override;
    void log_event(const std::string& name, double value_to_sum,
                   const nlohmann::ordered_json& parameters) override;

    const std::filesystem::path& file() const { return m_file; }

private:
    Engine& m_engine;
    std::filesystem::path m_file;
    std::ofstream m_out;
    bool m_reported = false;
};

} // namespace platform
