/*
 * Hands each trace event to whichever takers are set: the stream, the watcher, then the in-memory
 * list.
 */
#include "headless_device.h"

#include "platform/script/script_runner.h"

namespace platform {

void HeadlessDevice::trace(std::uint64_t frame, std::string_view event,
                           const nlohmann::ordered_json& fields) {
    if (!m_out && !m_keep && !on_trace) return;
    TraceLine line{frame, std::string(event), fields};
    if (m_out) write_trace_line(*m_out, frame, line.event, fields);
    if (on_trace) on_trace(line);
    // Last, because the move empties the line.
    if (m_keep) m_lines.push_back(std::move(line));
}

} // namespace platform
