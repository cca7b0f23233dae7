#pragma once
// Token buckets by key (a player's key hash, a client address): each allows `burst` requests at
// once and `perSecond` more every second. The table is bounded: past `maxKeys` the key that was
// idle longest is forgotten, so a flood of new addresses costs memory only up to the bound.
// Per process: behind a balancer each API process limits on its own.

#include <chrono>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(double perSecond, double burst, std::size_t maxKeys = 100000);
    // True when the request may go on; takes one token.
    bool allow(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
        std::list<std::string>::iterator age; // position in m_byAge
    };

    double m_perSecond, m_burst;
    std::size_t m_maxKeys;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
    std::list<std::string> m_byAge; // most recently used first
};

} // namespace server
