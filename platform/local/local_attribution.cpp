/*
 * Accepts one start and traces whether its key is well formed and equals the key set earlier;
 * later starts do nothing.
 */
#include "platform/local/local_attribution.h"

#include <algorithm>
#include <cctype>

namespace platform {

bool LocalAttribution::is_developer_key(const std::string& key) {
    // isalnum() is undefined for negative values, hence the cast.
    return key.size() == 22 && std::all_of(key.begin(), key.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0;
           });
}

void LocalAttribution::start(const std::string& developer_key) {
    if (m_started) return;
    m_started = true;
    const bool valid = is_developer_key(developer_key) && developer_key == m_key;
    m_engine.trace("attribution", {{"op", "start"}, {"app", m_app_id}, {"keyValid", valid}});
}

} // namespace platform
