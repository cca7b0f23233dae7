#pragma once
// A Catmull-Rom curve through a list of points, walked by distance along the curve so that an
// eased tween moves along it at the pace of its ease and not faster where points are far apart.
//
// The curve passes through every point. Its ends are shaped by a phantom point mirrored
// beyond each end. The centripetal form (the default) never forms cusps or loops between
// close points; the uniform form is the classic one. Coincident neighbours are allowed: a
// segment between two equal points has no length and is skipped.

#include <cstddef>
#include <span>
#include <vector>

#include "platform/math.h"

namespace platform {

enum class CatmullRom { Centripetal, Uniform };

struct PathOptions {
    CatmullRom kind = CatmullRom::Centripetal;
    // Samples per segment for measuring length; more give a more even pace.
    int resolution = 10;
};

class CatmullRomPath {
public:
    CatmullRomPath() = default;
    CatmullRomPath(std::span<const Vec3> points, PathOptions options = {}) {
        assign(points, options);
    }

    // Reuses the storage of an earlier path, so a pooled tween does not allocate again.
    void assign(std::span<const Vec3> points, PathOptions options = {});

    // Makes room for a path of `points` points at `resolution`, so assigning one allocates
    // nothing.
    void reserve(std::size_t points, int resolution = 10);

    bool empty() const { return m_points.empty(); }
    float length() const { return m_lengths.empty() ? 0.0f : m_lengths.back(); }
    std::span<const Vec3> points() const { return m_points; }

    // The point at `fraction` (0 to 1, clamped) of the curve's length.
    Vec3 at_fraction(float fraction) const;
    // The point of segment `segment` (from point i to point i + 1) at curve parameter t in [0, 1].
    Vec3 on_segment(std::size_t segment, float t) const;

private:
    std::vector<Vec3> m_points;
    std::vector<float> m_lengths; // length of the curve up to each sample, resolution per segment
    int m_resolution = 10;
    float m_alpha = 0.5f;
};

} // namespace platform
