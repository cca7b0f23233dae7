/*
 * Refills a bucket when its key next asks, not by a timer, with one mutex over the map and its age
 * list.
 */
#include "server/rate_limiter.h"

#include <algorithm>

namespace server {

RateLimiter::RateLimiter(double perSecond, double burst, std::size_t maxKeys)
    : m_perSecond(perSecond), m_burst(burst), m_maxKeys(std::max<std::size_t>(maxKeys, 1)) {}

bool RateLimiter::allow(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    auto it = m_buckets.find(key);
    if (it == m_buckets.end()) {
        if (m_buckets.size() >= m_maxKeys) {
            // The list holds the key to erase, so it is popped second.
            m_buckets.erase(m_byAge.back());
            m_byAge.pop_back();
        }
        m_byAge.push_front(key);
        it = m_buckets.emplace(key, Bucket{m_burst, now, m_byAge.begin()}).first;
    } else {
        m_byAge.splice(m_byAge.begin(), m_byAge, it->second.age);
        const double seconds = std::chrono::duration<double>(now - it->second.last).count();
        // At 2 a second and burst 5, 1 token after 3 seconds gives min(5, 7) = 5.
        it->second.tokens = std::min(m_burst, it->second.tokens + seconds * m_perSecond);
        it->second.last = now;
    }
    if (it->second.tokens < 1.0) return false;
    it->second.tokens -= 1.0;
    return true;
}

} // namespace server
