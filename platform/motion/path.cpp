/*
 * Measures a Catmull-Rom curve as a table of running chord lengths and uses it to turn a fraction
 * of the total length into a point. assign() copies the points and fills the table by sampling
 * on_segment(). at_fraction() searches the table, derives a segment and parameter from the
 * position of the sample it finds, and calls on_segment() again. The table fits only the points,
 * resolution and alpha it was built with, so assign() sets them together.
 */
#include "path.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

float distance(Vec3 a, Vec3 b) {
    Vec3 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Knot spacing of the Barry-Goldman form: |d|^alpha, kept off zero for coincident points.
float knot_step(Vec3 a, Vec3 b, float alpha) {
    // With alpha 0.5, points 4 units apart get a step of 2; alpha 0 spaces the knots evenly. The
    // floor keeps the divisors in on_segment() off zero.
    float step = alpha == 0 ? 1.0f : std::pow(distance(a, b), alpha);
    return std::max(step, 1e-4f);
}

} // namespace

void CatmullRomPath::assign(std::span<const Vec3> points, PathOptions options) {
    m_points.assign(points.begin(), points.end());
    m_resolution = std::max(1, options.resolution);
    m_alpha = options.kind == CatmullRom::Centripetal ? 0.5f : 0.0f;
    m_lengths.clear();
    if (m_points.empty()) return;
    m_lengths.push_back(0);
    // Entry 0 is the start and each segment adds m_resolution entries, so 3 points at resolution
    // 10 make 21. Equal neighbours still add theirs, which at_fraction() relies on.
    for (std::size_t segment = 0; segment + 1 < m_points.size(); ++segment) {
        Vec3 previous = m_points[segment];
        for (int i = 1; i <= m_resolution; ++i) {
            Vec3 here = on_segment(segment, static_cast<float>(i) / m_resolution);
            m_lengths.push_back(m_lengths.back() + distance(previous, here));
            previous = here;
        }
    }
}

void CatmullRomPath::reserve(std::size_t points, int resolution) {
    m_points.reserve(points);
    if (points > 1)
        m_lengths.reserve((points - 1) * static_cast<std::size_t>(std::max(1, resolution)) + 1);
}

Vec3 CatmullRomPath::on_segment(std::size_t segment, float t) const {
    const std::size_t last = m_points.size() - 1;
    Vec3 p1 = m_points[segment];
    Vec3 p2 = m_points[std::min(segment + 1, last)];
    if (p1 == p2) return p1;
    // At x = 0 and 3, the mirrored end points are -3 and 6.
    Vec3 p0 = segment > 0 ? m_points[segment - 1] : p1 * 2.0f - p2;
    Vec3 p3 = segment + 2 <= last ? m_points[segment + 2] : p2 * 2.0f - p1;

    float t0 = 0;
    float t1 = t0 + knot_step(p0, p1, m_alpha);
    float t2 = t1 + knot_step(p1, p2, m_alpha);
    float t3 = t2 + knot_step(p2, p3, m_alpha);
    float u = t1 + (t2 - t1) * t;

    Vec3 a1 = lerp(p0, p1, (u - t0) / (t1 - t0));
    Vec3 a2 = lerp(p1, p2, (u - t1) / (t2 - t1));
    Vec3 a3 = lerp(p2, p3, (u - t2) / (t3 - t2));
    Vec3 b1 = lerp(a1, a2, (u - t0) / (t2 - t0));
    Vec3 b2 = lerp(a2, a3, (u - t1) / (t3 - t1));
    return lerp(b1, b2, (u - t1) / (t2 - t1));
}

Vec3 CatmullRomPath::at_fraction(float fraction) const {
    if (m_points.empty()) return {};
    if (m_points.size() == 1 || length() <= 0) return m_points.front();
    if (fraction <= 0) return m_points.front();
    if (fraction >= 1) return m_points.back();
    float wanted = fraction * length();
    // The first sample at or beyond the wanted length; the curve is walked between it and the
    // sample before, by parameter, which is close to even pace at this resolution.
    auto it = std::lower_bound(m_lengths.begin(), m_lengths.end(), wanted);
    // Starting at 1 keeps sample - 1 a valid index.
    std::size_t sample =
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(1, it - m_lengths.begin()));
    float before = m_lengths[sample - 1];
    float span = m_lengths[sample] - before;
    float within = span > 0 ? (wanted - before) / span : 0.0f;
    // At resolution 10, sample 14 gives segment 1 and step 3, so t falls between 0.3 and 0.4.
    std::size_t segment = (sample - 1) / static_cast<std::size_t>(m_resolution);
    std::size_t step = (sample - 1) % static_cast<std::size_t>(m_resolution);
    float t = (static_cast<float>(step) + within) / static_cast<float>(m_resolution);
    return on_segment(segment, t);
}

} // namespace platform
