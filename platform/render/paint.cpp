/*
 * Computes the signed distance to a polygon in one pass over its edges, keeping the smallest
 * squared distance and the inside test together.
 */
#include "paint.h"

namespace platform::paint {

float polygon(Vec2 p, std::span<const Vec2> v) {
    // Far outside, so coverage() gives 0 and nothing is painted.
    if (v.size() < 2) return 1e9f;
    Vec2 first = p - v[0];
    float d = first.x * first.x + first.y * first.y;
    bool inside = false;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        Vec2 e = v[j] - v[i], w = p - v[i];
        float len2 = e.x * e.x + e.y * e.y;
        float h = len2 > 0 ? std::clamp((w.x * e.x + w.y * e.y) / len2, 0.0f, 1.0f) : 0.0f;
        Vec2 b = w - e * h;
        d = std::min(d, b.x * b.x + b.y * b.y);
        // Even-odd crossing test along x.
        bool crosses = (v[i].y > p.y) != (v[j].y > p.y);
        // `crosses` means the two heights differ, so the divisor is not zero.
        if (crosses && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return (inside ? -1.0f : 1.0f) * std::sqrt(d);
}

} // namespace platform::paint
