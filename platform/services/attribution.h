#pragma once
// The install-attribution service: started once at launch with the developer key and the
// application's id; it reports installs on its own from then on.
//
// Main thread only.

#include <memory>
#include <string>

#include "platform/engine.h"

namespace platform {

class Attribution {
public:
    Attribution() = default;
    virtual ~Attribution() = default;
    Attribution(const Attribution&) = delete;
    Attribution& operator=(const Attribution&) = delete;

    virtual void set_developer_key(const std::string& key) = 0;
    virtual void set_app_id(const std::string& app_id) = 0;
    virtual void start(const std::string& developer_key) = 0;
};

// Owned by the engine; installed by the composition root. Null when there is none.
class AttributionModule : public EngineModule {
public:
    explicit AttributionModule(Engine&) {}

    void set_attribution(std::unique_ptr<Attribution> attribution) {
        m_attribution = std::move(attribution);
    }
    Attribution* attribution() const { return m_attribution.get(); }

private:
    std::unique_ptr<Attribution> m_attribution;
};

} // namespace platform
