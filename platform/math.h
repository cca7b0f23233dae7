#pragma once
// Small value types shared by transforms, UI, cameras and input. The game is flat: rotation is
// an angle about the view axis, in degrees, counter-clockwise.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

// Counters and scores stop at the ends of int instead of wrapping (a wrapped sum is undefined
// behaviour and shows a player a negative balance).
constexpr int saturate_to_int(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}
constexpr int saturating_add(int a, std::int64_t b) {
    // Any int plus any int fits in 64 bits; larger `b` are limited first.
    return saturate_to_int(
        std::int64_t{a} +
        std::clamp<std::int64_t>(b, std::numeric_limits<int>::min() * std::int64_t{2},
                                 std::numeric_limits<int>::max() * std::int64_t{2}));
}

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    // Scales each axis by its own factor; this is not a dot product.
    friend Vec2 operator*(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
    friend bool operator==(Vec2, Vec2) = default;
    Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3() = default;
    Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    Vec3(Vec2 v) : x(v.x), y(v.y) {}
    Vec2 xy() const { return {x, y}; }
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    friend bool operator==(Vec3, Vec3) = default;
    Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    static Vec3 one() { return {1, 1, 1}; }
};

inline Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(Color, Color) = default;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    // All four edges count as inside, so two rectangles that share an edge both contain a point on
    // it. A negative width or height contains nothing.
    bool contains(Vec2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    friend bool operator==(Rect, Rect) = default;
};

struct ScreenSize {
    int width = 720;
    int height = 1280;
    friend bool operator==(ScreenSize, ScreenSize) = default;
};

// Zero degrees returns the input exactly, without rounding. Otherwise (1, 0) turned by 90 gives
// about (0, 1).
inline Vec2 rotate(Vec2 v, float degrees) {
    if (degrees == 0) return v;
    float r = degrees * 3.14159265358979f / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

} // namespace platform
