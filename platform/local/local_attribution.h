#pragma once
// Our own install-attribution service: it reports nothing anywhere; its start is traced as
// `attribution` (`op` "start", `app`, `keyValid`: whether the developer key has the form of
// one, 22 letters and digits). The key itself is not traced.

#include <string>

#include "platform/engine.h"
#include "platform/services/attribution.h"

namespace platform {

class LocalAttribution final : public Attribution {
public:
    explicit LocalAttribution(Engine& engine) : m_engine(engine) {}

    void set_developer_key(const std::string& key) override { m_key = key; }
    void set_app_id(const std::string& app_id) override { m_app_id = app_id; }
    void start(const std::string& developer_key) override;

    bool started() const { return m_started; }
    const std::string& app_id() const { return m_app_id; }

    static bool is_developer_key(const std::string& key);

private:
    Engine& m_engine;
    std::string m_key;
    std::string m_app_id;
    bool m_started = false;
};

} // namespace platform
