/*
 * Traces each event, then appends it to a file that is opened at the first event and kept open.
 * One flag covers both opening and writing, so a failure is reported once.
 */
#include "platform/local/local_analytics.h"

#include <cstdio>

namespace platform {

LocalAnalytics::LocalAnalytics(Engine& engine)
    : m_engine(engine), m_file(engine.config().data_folder / kFileName) {}

void LocalAnalytics::initialize(std::function<void()> on_complete) {
    // Posted, so the handler never runs inside this call.
    if (on_complete) m_engine.post(std::move(on_complete));
}

void LocalAnalytics::log_event(const std::string& name, double value_to_sum,
                               const nlohmann::ordered_json& parameters) {
    const nlohmann::ordered_json params =
        parameters.is_object() ? parameters : nlohmann::ordered_json::object();
    m_engine.trace("analytics", {{"name", name}, {"params", params}, {"value", value_to_sum}});

    // After a failed opening m_reported is set, so later events do not try again. Append mode
    // keeps the lines of earlier runs.
    if (!m_out.is_open() && !m_reported) {
        m_out.open(m_file, std::ios::app);
        if (!m_out) {
            m_reported = true;
            std::fprintf(
                stderr,
                "tapline: %s: cannot be opened for writing; analytics events are not kept\n",
                m_file.string().c_str());
        }
    }
    if (!m_out.is_open()) return;
    const nlohmann::ordered_json line = {{"name", name},
                                         {"value", value_to_sum},
                                         {"params", params},
                                         {"time", m_engine.time().time()}};
    // Replacement keeps a line readable whatever bytes a parameter holds.
    m_out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    // Flushing makes a write error show in the stream state tested next. The stream then stays
    // failed, and later writes do nothing.
    m_out.flush();
    if (!m_out && !m_reported) {
        m_reported = true;
        std::fprintf(stderr, "tapline: %s: writing failed; analytics events are not kept\n",
                     m_file.string().c_str());
    }
}

} // namespace platform
