#include "headless_device.h"

namespace platform {

void HeadlessDevice::trace(std::uint64_t frame, std::string_view event,
                           const nlohmann::ordered_json& fields) {
    if (!m_out && !m_keep && !on_trace) return;
    TraceLine line{frame, std::string(event), fields};
    if (m_out) {
        nlohmann::ordered_json j;
        j["frame"] = frame;
        j["event"] = line.event;
        for (auto it = fields.begin(); it != fields.end(); ++it)
            j[it.key()] = it.value();
        *m_out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
    if (on_trace) on_trace(line);
    if (m_keep) m_lines.push_back(std::move(line));
}

} // namespace platform
