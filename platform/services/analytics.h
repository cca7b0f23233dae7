#pragma once
// The analytics service: named events with a value to sum and a map of parameters. Nothing is
// answered; a logged event is the service's matter from then on.
//
//   if (Analytics* analytics = engine.module<AnalyticsModule>().analytics())
//       analytics->log_event("LEVEL_UP", 1.0, {{"level", 3}});
//
// Main thread only. The completion handler of initialize() runs on the main thread.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine.h"

namespace platform {

class Analytics {
public:
    Analytics() = default;
    virtual ~Analytics() = default;
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    virtual void initialize(std::function<void()> on_complete) = 0;
    // `parameters` is a JSON object of string keys.
    virtual void log_event(const std::string& name, double value_to_sum,
                           const nlohmann::ordered_json& parameters) = 0;
};

// Owned by the engine; installed by the composition root. Null when there is none.
class AnalyticsModule : public EngineModule {
public:
    explicit AnalyticsModule(Engine&) {}

    void set_analytics(std::unique_ptr<Analytics> analytics) { m_analytics = std::move(analytics); }
    Analytics* analytics() const { return m_analytics.get(); }

private:
    std::unique_ptr<Analytics> m_analytics;
};

} // namespace platform
