#pragma once
// Painting pictures in code: shapes as signed distance functions (negative inside, in pixels),
// filled with anti-aliased coverage taken from the distance, composed one layer over another.
// Sprites are small, so a layer simply visits every pixel.
//
// Coordinates are pixels with the origin at the bottom left, y up; a pixel's centre is at
// (x + 0.5, y + 0.5). Colours are straight (not premultiplied); the picture keeps them
// premultiplied.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/math.h"

namespace platform::paint {

// An RGBA picture, premultiplied, rows from the bottom.
class Pixmap {
public:
    Pixmap(int width, int height)
        : m_width(width), m_height(height),
          m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                   Color{0, 0, 0, 0}) {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    Vec2 size() const { return {static_cast<float>(m_width), static_cast<float>(m_height)}; }
    Vec2 centre() const { return size() * 0.5f; }
    Color& at(int x, int y) { return m_pixels[index(x, y)]; }
    const Color& at(int x, int y) const { return m_pixels[index(x, y)]; }
    std::span<const Color> pixels() const { return m_pixels; }

    // Lays `color` over the pixel with this coverage (0 to 1).
    void blend(int x, int y, Color color, float coverage) {
        float a = std::clamp(color.a * coverage, 0.0f, 1.0f);
        if (a <= 0) return;
        Color& p = at(x, y);
        float keep = 1 - a;
        p = {color.r * a + p.r * keep, color.g * a + p.g * keep, color.b * a + p.b * keep,
             a + p.a * keep};
    }

    // Calls paint(x, y, point) for every pixel, `point` its centre.
    template <class F>
    void for_each(F&& paint) {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                paint(x, y, Vec2{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
    }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(x);
    }
    int m_width, m_height;
    std::vector<Color> m_pixels;
};

// Shapes.
inline float circle(Vec2 p, Vec2 centre, float radius) {
    return (p - centre).length() - radius;
}

// A box of half size `half` with corners rounded by `radius`.
inline float rounded_box(Vec2 p, Vec2 centre, Vec2 half, float radius) {
    Vec2 d{std::abs(p.x - centre.x) - half.x + radius, std::abs(p.y - centre.y) - half.y + radius};
    Vec2 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    return outside.length() + std::min(std::max(d.x, d.y), 0.0f) - radius;
}

// A stroke from a to b, `half_width` either side, with round ends.
inline float segment(Vec2 p, Vec2 a, Vec2 b, float half_width) {
    Vec2 pa = p - a, ba = b - a;
    float len2 = ba.x * ba.x + ba.y * ba.y;
    float h = len2 > 0 ? std::clamp((pa.x * ba.x + pa.y * ba.y) / len2, 0.0f, 1.0f) : 0.0f;
    return (pa - ba * h).length() - half_width;
}

// A closed polygon (any winding, convex or not).
float polygon(Vec2 p, std::span<const Vec2> points);
inline float polygon(Vec2 p, std::initializer_list<Vec2> points) {
    return polygon(p, std::span<const Vec2>(points.begin(), points.size()));
}

// A ring: the band of `half_width` around the shape's outline.
inline float outline(float distance, float half_width) {
    return std::abs(distance) - half_width;
}
inline float unite(float a, float b) {
    return std::min(a, b);
}
inline float intersect(float a, float b) {
    return std::max(a, b);
}
inline float subtract(float a, float b) {
    return std::max(a, -b);
}

// Coverage of a pixel by a shape at this distance: one pixel of anti-aliasing at the edge.
inline float coverage(float distance) {
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

inline Color mix(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Painting. `shape(point)` gives the distance; `color(point)` the colour at a point.
template <class Shape, class Fill>
void fill(Pixmap& pixmap, Shape&& shape, Fill&& color) {
    pixmap.for_each([&](int x, int y, Vec2 p) {
        float c = coverage(shape(p));
        if (c > 0) pixmap.blend(x, y, color(p), c);
    });
}

template <class Shape>
void fill(Pixmap& pixmap, Shape&& shape, Color color) {
    fill(pixmap, shape, [color](Vec2) { return color; });
}

// A soft light around the shape, fading out over `radius` pixels from its edge (and full
// inside it).
template <class Shape>
void glow(Pixmap& pixmap, Shape&& shape, Color color, float radius) {
    pixmap.for_each([&](int x, int y, Vec2 p) {
        float d = std::max(shape(p), 0.0f) / radius;
        if (d >= 1) return;
        float falloff = (1 - d) * (1 - d);
        pixmap.blend(x, y, color, falloff);
    });
}

// A shadow under the shape: the shape moved by `offset`, blurred over `softness` pixels.
template <class Shape>
void shadow(Pixmap& pixmap, Shape&& shape, Vec2 offset, float softness, float opacity) {
    pixmap.for_each([&](int x, int y, Vec2 p) {
        float d = shape(p - offset);
        float c = std::clamp(0.5f - d / softness, 0.0f, 1.0f);
        if (c > 0) pixmap.blend(x, y, Color{0, 0, 0, opacity}, c * c);
    });
}

// Gradients: colour functions of the point.
struct VerticalGradient {
    float bottom_y, top_y;
    Color bottom, top;
    Color operator()(Vec2 p) const {
        return mix(bottom, top, top_y != bottom_y ? (p.y - bottom_y) / (top_y - bottom_y) : 0);
    }
};

struct RadialGradient {
    Vec2 centre;
    float radius;
    Color inner, outer;
    Color operator()(Vec2 p) const {
        return mix(inner, outer, radius > 0 ? (p - centre).length() / radius : 1);
    }
};

} // namespace platform::paint
