// The game's pictures, painted in code: every sprite name the scenes and templates use. One
// style: a dark, quiet background; bright notes whose shape tells their kind (a tap is a round
// gem, a hold a tall head with rails, a slide an arrow pointing its way, the two-finger slide a
// double arrow outward), so they read at speed and without colour; panels and buttons rounded,
// with a lit top edge, so what can be pressed stands out.
//
// Most pictures are white and grey and take their colour from the image's tint (the scene data
// picks it); the backgrounds, rank stamps and icons carry their own colours (tinted white).

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/render/paint.h"
#include "platform/render/sprite_library.h"
#include "scenes/scenes.h"

using platform::Color;
using platform::SpriteBorder;
using platform::SpriteRecipe;
using platform::Vec2;
using namespace platform::paint;

namespace {

constexpr float kPi = 3.14159265358979f;

Color Grey(float v, float a = 1) {
    return {v, v, v, a};
}
Color Rgb(int hex, float a = 1) {
    return {static_cast<float>((hex >> 16) & 255) / 255.0f,
            static_cast<float>((hex >> 8) & 255) / 255.0f, static_cast<float>(hex & 255) / 255.0f,
            a};
}

SpriteRecipe Recipe(int width, int height, std::function<void(Pixmap&)> paint,
                    SpriteBorder border = {}, float pixelsPerUnit = 100) {
    return {width, height, border, pixelsPerUnit, std::move(paint)};
}

// A path of strokes: the union of its segments.
float Stroke(Vec2 p, const std::vector<Vec2>& points, float halfWidth) {
    float d = 1e9f;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        d = std::min(d, segment(p, points[i], points[i + 1], halfWidth));
    return d;
}

// Points along an arc, angles in degrees counter-clockwise from +x.
std::vector<Vec2> Arc(Vec2 centre, Vec2 radius, float from, float to, int steps = 16) {
    std::vector<Vec2> points;
    for (int i = 0; i <= steps; ++i) {
        float a =
            (from + (to - from) * static_cast<float>(i) / static_cast<float>(steps)) * kPi / 180.0f;
        points.push_back({centre.x + radius.x * std::cos(a), centre.y + radius.y * std::sin(a)});
    }
    return points;
}

// ---- Panels, buttons and bars: nine-sliced, white with a lit top edge ----

// A rounded panel with a soft shadow, a body a little darker than its tint and a lit rim.
SpriteRecipe Panel(float radius, float shadow, float rimLight) {
    int border = static_cast<int>(radius + shadow + 4);
    int size = 2 * border + 8;
    return Recipe(size, size,
                  [=](Pixmap& p) {
                      Vec2 c = p.centre();
                      Vec2 half = c - Vec2{shadow, shadow};
                      auto body = [=](Vec2 q) { return rounded_box(q, c, half, radius); };
                      if (shadow > 0)
                          platform::paint::shadow(p, body, {0, -shadow * 0.4f}, shadow, 0.55f);
                      fill(p, body, VerticalGradient{0, p.size().y, Grey(0.78f), Grey(0.9f)});
                      // The lit rim, brightest at the top.
                      fill(
                          p, [=](Vec2 q) { return outline(body(q) + 1.5f, 1.2f); },
                          [=](Vec2 q) {
                              float t = q.y / p.size().y;
                              return Grey(1, rimLight * (0.35f + 0.65f * t));
                          });
                  },
                  {static_cast<float>(border), static_cast<float>(border),
                   static_cast<float>(border), static_cast<float>(border)});
}

// A pressable button: a raised pill, lighter on top, with a dark lower lip.
SpriteRecipe ButtonFace(float radius) {
    int border = static_cast<int>(radius + 8);
    int size = 2 * border + 8;
    return Recipe(size, size,
                  [=](Pixmap& p) {
                      Vec2 c = p.centre();
                      Vec2 half = c - Vec2{4, 4};
                      auto body = [=](Vec2 q) {
                          return rounded_box(q, c + Vec2{0, 1}, half - Vec2{0, 1}, radius);
                      };
                      auto lip = [=](Vec2 q) {
                          return rounded_box(q, c - Vec2{0, 2}, half - Vec2{0, 2}, radius);
                      };
                      platform::paint::shadow(p, body, {0, -3}, 6, 0.5f);
                      fill(p, lip, Grey(0.45f));
                      fill(p, body, VerticalGradient{0, p.size().y, Grey(0.82f), Grey(1)});
                      fill(
                          p, [=](Vec2 q) { return outline(body(q) + 1.5f, 1.0f); },
                          [=](Vec2 q) {
                              return Grey(1, 0.9f * std::clamp((q.y - c.y) / half.y, 0.0f, 1.0f));
                          });
                  },
                  {static_cast<float>(border), static_cast<float>(border),
                   static_cast<float>(border), static_cast<float>(border)});
}

// A flat rounded bar (tags, life gauge).
SpriteRecipe Pill(float radius, float shade = 0.85f) {
    int border = static_cast<int>(radius + 2);
    int size = 2 * border + 4;
    return Recipe(size, size,
                  [=](Pixmap& p) {
                      Vec2 c = p.centre();
                      auto body = [=](Vec2 q) { return rounded_box(q, c, c - Vec2{1, 1}, radius); };
                      fill(p, body, VerticalGradient{0, p.size().y, Grey(shade), Grey(1)});
                  },
                  {static_cast<float>(border), static_cast<float>(border),
                   static_cast<float>(border), static_cast<float>(border)});
}

// A soft light along a rounded rectangle's edge, clear inside (a glow around a button).
SpriteRecipe EdgeGlow(float radius, float reach, float line = 1) {
    int border = static_cast<int>(radius + reach + 2);
    int size = 2 * border + 8;
    return Recipe(
        size, size,
        [=](Pixmap& p) {
            Vec2 c = p.centre();
            auto edge = [=](Vec2 q) {
                return std::abs(rounded_box(q, c, c - Vec2{reach + 1, reach + 1}, radius));
            };
            glow(p, edge, Grey(1, 0.9f), reach);
            if (line > 0)
                fill(
                    p, [=](Vec2 q) { return edge(q) - 1.5f; }, Grey(1, line));
        },
        {static_cast<float>(border), static_cast<float>(border), static_cast<float>(border),
         static_cast<float>(border)});
}

SpriteRecipe RadialGlow(int size, float core) {
    return Recipe(size, size, [=](Pixmap& p) {
        Vec2 c = p.centre();
        float r = c.x;
        p.for_each([&](int x, int y, Vec2 q) {
            float d = (q - c).length() / r;
            if (d >= 1) return;
            float a = std::pow(1 - d, 2.0f);
            if (d < core) a = std::max(a, 1.0f);
            p.blend(x, y, Grey(1), a);
        });
    });
}

// ---- Backgrounds: their own colours ----

SpriteRecipe Background(Color top, Color bottom, Color glowA, Vec2 glowAt, Color glowB,
                        Vec2 glowBt) {
    return Recipe(180, 320, [=](Pixmap& p) {
        fill(
            p, [](Vec2) { return -1.0f; }, VerticalGradient{0, p.size().y, bottom, top});
        auto light = [&](Color color, Vec2 at, float radius) {
            Vec2 centre = at * p.size();
            p.for_each([&](int x, int y, Vec2 q) {
                float d = (q - centre).length() / radius;
                if (d < 1) p.blend(x, y, color, (1 - d) * (1 - d));
            });
        };
        light(glowA, glowAt, 170);
        light(glowB, glowBt, 150);
        // A few faint diagonal bands of light, for depth.
        p.for_each([&](int x, int y, Vec2 q) {
            float band = std::sin((q.x + q.y * 0.6f) * 0.045f);
            if (band > 0.93f) p.blend(x, y, Grey(1, 0.012f), (band - 0.93f) / 0.07f);
        });
    });
}

// ---- Notes: white and grey, tinted by kind; outlined dark for the lane ----

constexpr int kNoteW = 288, kNoteH = 60;
const Color kOutline{0.02f, 0.02f, 0.05f, 0.95f};
const Color kMark{0.05f, 0.04f, 0.1f, 0.8f};
// How much of the hold's lane its body fills (the body's tint halves it again).
constexpr float kHoldMiddle = 0.2f;

template <class Shape>
void NoteBody(Pixmap& p, Shape&& body) {
    glow(p, body, Grey(1, 0.35f), 6);
    fill(
        p, [&](Vec2 q) { return body(q) - 1.0f; }, kOutline);
    fill(
        p, [&](Vec2 q) { return body(q) + 2.0f; },
        VerticalGradient{0, p.size().y, Grey(0.72f), Grey(1)});
    // A gloss band on the upper half.
    fill(
        p, [&](Vec2 q) { return std::max(body(q) + 5.0f, p.size().y * 0.55f - q.y); },
        Grey(1, 0.35f));
}

SpriteRecipe TapNote() {
    return Recipe(kNoteW, kNoteH, [](Pixmap& p) {
        Vec2 c = p.centre();
        float r = c.y - 6;
        auto body = [=](Vec2 q) { return rounded_box(q, c, {c.x - 6, r}, r); };
        NoteBody(p, body);
        // The round gem in the middle.
        float g = r * 1.15f;
        fill(
            p, [=](Vec2 q) { return circle(q, c, g + 3); }, kOutline);
        fill(
            p, [=](Vec2 q) { return circle(q, c, g); },
            RadialGradient{c + Vec2{-g * 0.3f, g * 0.35f}, g * 1.6f, Grey(1), Grey(0.6f)});
        fill(
            p,
            [=](Vec2 q) {
                return circle(q, c + Vec2{-g * 0.3f, g * 0.35f}, g * 0.3f);
            },
            Grey(1, 0.9f));
        // Small side dots: a tap has no direction.
        for (float side : {-1.0f, 1.0f})
            fill(
                p,
                [=](Vec2 q) {
                    return circle(q, c + Vec2{side * c.x * 0.55f, 0}, 5);
                },
                kMark);
    });
}

// An arrow bar: pointed at the left end when `left`, at the right when `right`.
SpriteRecipe SlideNote(bool left, bool right) {
    return Recipe(kNoteW, kNoteH, [=](Pixmap& p) {
        Vec2 c = p.centre();
        float m = 6, h = c.y - m, tip = h * 1.1f;
        float x0 = m, x1 = p.size().x - m;
        std::vector<Vec2> outline_points;
        outline_points.push_back(left ? Vec2{x0, c.y} : Vec2{x0, c.y - h});
        if (left) outline_points.push_back({x0 + tip, c.y - h});
        if (right) {
            outline_points.push_back({x1 - tip, c.y - h});
            outline_points.push_back({x1, c.y});
            outline_points.push_back({x1 - tip, c.y + h});
        } else {
            outline_points.push_back({x1, c.y - h});
            outline_points.push_back({x1, c.y + h});
        }
        outline_points.push_back(left ? Vec2{x0 + tip, c.y + h} : Vec2{x0, c.y + h});
        auto body = [pts = outline_points](Vec2 q) {
            return polygon(q, std::span<const Vec2>(pts)) + 0.0f;
        };
        NoteBody(p, body);
        // Chevrons pointing the way (outward from the middle for the two-finger slide).
        auto chevron = [&](float x, float dir) {
            float w = h * 0.55f;
            fill(
                p,
                [=](Vec2 q) {
                    return Stroke(q,
                                  {{x - dir * w * 0.5f, c.y + w},
                                   {x + dir * w * 0.5f, c.y},
                                   {x - dir * w * 0.5f, c.y - w}},
                                  4.0f);
                },
                kMark);
        };
        if (left && right) {
            for (float k : {0.14f, 0.28f}) {
                chevron(c.x - p.size().x * k, -1);
                chevron(c.x + p.size().x * k, 1);
            }
        } else {
            float dir = left ? -1.0f : 1.0f;
            for (float k : {-0.22f, 0.0f, 0.22f})
                chevron(c.x + p.size().x * k, dir);
        }
    });
}

// The hold's head: taller than a tap, square-cornered, two bars across; above it the start of
// its body, so that head and body join. The body is 2.0 of the head's 2.4 units: its rails
// (see HoldBody) sit 109 pixels either side of the middle here.
SpriteRecipe HoldHead() {
    return Recipe(kNoteW, 120, [](Pixmap& p) {
        float w = p.size().x, m = 6;
        Vec2 c{w / 2, 30};
        auto head = [=](Vec2 q) { return rounded_box(q, c, {w / 2 - m, 24}, 8); };
        fill(
            p,
            [=](Vec2 q) {
                return rounded_box(q, {w / 2, 90}, {120, 30}, 0);
            },
            Grey(1, kHoldMiddle));
        for (float side : {-1.0f, 1.0f})
            fill(
                p,
                [=](Vec2 q) {
                    return rounded_box(q, {w / 2 + side * 109, 90}, {7.5f, 31}, 0);
                },
                Grey(1, 0.6f));
        NoteBody(p, head);
        for (float y : {22.0f, 38.0f})
            fill(
                p,
                [=](Vec2 q) {
                    return rounded_box(q, {w / 2, y}, {w * 0.3f, 3.5f}, 3);
                },
                kMark);
    });
}

// The hold's body: two bright rails and a see-through middle, stretched along its length (and
// across: 64 pixels make its 2 units).
SpriteRecipe HoldBody() {
    return Recipe(
        64, 64,
        [](Pixmap& p) {
            float w = p.size().x;
            fill(
                p,
                [=](Vec2 q) {
                    return rounded_box(q, {w / 2, 32}, {w / 2, 40}, 0);
                },
                Grey(1, kHoldMiddle * 2));
            for (float x : {3.0f, w - 3.0f})
                fill(
                    p,
                    [=](Vec2 q) {
                        return rounded_box(q, {x, 32}, {2, 40}, 0);
                    },
                    Grey(1));
        },
        {0, 8, 0, 8}, 100);
}

// The part already held, below the line: a faint trail with a brighter core, so the body
// still to hold stands out above it.
SpriteRecipe HoldTouching() {
    return Recipe(
        64, 64,
        [](Pixmap& p) {
            float w = p.size().x;
            p.for_each([&](int x, int y, Vec2 q) {
                float d = std::abs(q.x - w / 2) / (w / 2);
                p.blend(x, y, Grey(1), 0.08f + 0.3f * (1 - d * d) * (1 - d * d));
            });
        },
        {0, 8, 0, 8}, 100);
}

SpriteRecipe JudgementLine() {
    return Recipe(320, 48, [](Pixmap& p) {
        Vec2 c = p.centre();
        p.for_each([&](int x, int y, Vec2 q) {
            float fadeX = std::clamp((c.x - std::abs(q.x - c.x)) / 40.0f, 0.0f, 1.0f);
            float dy = std::abs(q.y - c.y);
            float core = std::clamp(4.5f - dy, 0.0f, 1.0f);
            float halo = std::exp(-dy * dy / 90.0f) * 0.55f;
            float a = std::max(core, halo) * fadeX;
            Color color = core > 0.5f ? Grey(1) : Color{0.55f, 0.9f, 1, 1};
            p.blend(x, y, color, a);
        });
    });
}

// The lane the notes fall along: dark glass with bright edges, fading towards the top.
SpriteRecipe BoardLane() {
    return Recipe(128, 256, [](Pixmap& p) {
        float w = p.size().x, h = p.size().y;
        p.for_each([&](int x, int y, Vec2 q) {
            float fade = 1 - 0.8f * std::pow(q.y / h, 0.8f);
            float edge = std::min(q.x, w - q.x);
            Color glass{0.08f, 0.1f, 0.2f, 0.75f * (0.4f + 0.6f * fade)};
            p.blend(x, y, glass, 1);
            if (edge < 3)
                p.blend(x, y, Color{0.5f, 0.75f, 1, 1}, 0.8f * fade);
            else if (edge < 12)
                p.blend(x, y, Color{0.4f, 0.6f, 1, 1}, 0.15f * fade * (12 - edge) / 9);
            // Faint centre guide.
            if (std::abs(q.x - w / 2) < 1) p.blend(x, y, Color{0.5f, 0.7f, 1, 1}, 0.12f * fade);
        });
    });
}

// ---- Icons ----

SpriteRecipe Jewel() {
    return Recipe(64, 64, [](Pixmap& p) {
        Vec2 c = p.centre();
        std::vector<Vec2> gem = {{10, 40}, {20, 54}, {44, 54}, {54, 40}, {32, 8}};
        auto shape = [gem](Vec2 q) { return polygon(q, std::span<const Vec2>(gem)); };
        glow(p, shape, Grey(1, 0.3f), 6);
        fill(
            p, [&](Vec2 q) { return shape(q) - 1.5f; }, kOutline);
        fill(p, shape, Grey(0.8f));
        // Facets: the table on top, light on the left, shade on the right.
        std::vector<Vec2> table = {{10, 40}, {20, 54}, {44, 54}, {54, 40}};
        fill(
            p, [table](Vec2 q) { return polygon(q, std::span<const Vec2>(table)); }, Grey(1));
        std::vector<Vec2> left = {{10, 40}, {32, 40}, {32, 8}};
        fill(
            p, [left](Vec2 q) { return polygon(q, std::span<const Vec2>(left)); }, Grey(0.92f));
        std::vector<Vec2> right = {{32, 40}, {54, 40}, {32, 8}};
        fill(
            p, [right](Vec2 q) { return polygon(q, std::span<const Vec2>(right)); }, Grey(0.62f));
        fill(
            p,
            [](Vec2 q) {
                return Stroke(q, {{10, 40}, {54, 40}}, 0.8f);
            },
            Grey(0.5f, 0.8f));
        fill(
            p,
            [c](Vec2 q) {
                return circle(q, c + Vec2{-8, 14}, 3);
            },
            Grey(1));
    });
}

SpriteRecipe Star() {
    return Recipe(48, 48, [](Pixmap& p) {
        Vec2 c = p.centre();
        std::vector<Vec2> star;
        for (int i = 0; i < 10; ++i) {
            float a = (90 + 36.0f * static_cast<float>(i)) * kPi / 180;
            float r = i % 2 == 0 ? 22.0f : 9.5f;
            star.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
        }
        auto shape = [star](Vec2 q) { return polygon(q, std::span<const Vec2>(star)); };
        fill(
            p, [&](Vec2 q) { return shape(q) - 1.2f; }, kOutline);
        fill(p, shape, RadialGradient{c + Vec2{-4, 6}, 26, Grey(1), Grey(0.7f)});
    });
}

SpriteRecipe Heart() {
    return Recipe(64, 64, [](Pixmap& p) {
        auto shape = [](Vec2 q) {
            float lobes = unite(circle(q, {22, 38}, 13), circle(q, {42, 38}, 13));
            float point = polygon(q, {{10.5f, 33}, {53.5f, 33}, {32, 9}});
            return unite(lobes, point);
        };
        fill(
            p, [&](Vec2 q) { return shape(q) - 1.5f; }, kOutline);
        fill(p, shape, VerticalGradient{8, 52, Grey(0.75f), Grey(1)});
        fill(
            p,
            [](Vec2 q) {
                return circle(q, {20, 42}, 4);
            },
            Grey(1, 0.8f));
    });
}

// The vinyl disc of a song row: its own colours.
SpriteRecipe Disc() {
    return Recipe(160, 160, [](Pixmap& p) {
        Vec2 c = p.centre();
        fill(
            p, [c](Vec2 q) { return circle(q, c, 78); }, Rgb(0x0b0b12));
        p.for_each([&](int x, int y, Vec2 q) {
            float r = (q - c).length();
            if (r > 76 || r < 34) return;
            float groove = 0.5f + 0.5f * std::sin(r * 1.9f);
            p.blend(x, y, Grey(1, 0.05f + 0.05f * groove), 1);
            // A sheen across the grooves.
            float a = std::atan2(q.y - c.y, q.x - c.x);
            float sheen = std::pow(std::max(0.0f, std::cos(2 * (a - 0.8f))), 8.0f);
            p.blend(x, y, Grey(1, 0.22f * sheen), 1);
        });
        fill(
            p, [c](Vec2 q) { return circle(q, c, 32); },
            RadialGradient{c, 32, Rgb(0xff6fa8), Rgb(0x8a4dff)});
        fill(
            p, [c](Vec2 q) { return outline(circle(q, c, 32), 1.2f); }, Grey(1, 0.5f));
        fill(
            p, [c](Vec2 q) { return circle(q, c, 5); }, Rgb(0x0b0b12));
    });
}

// A round rank stamp with its letter; each rank its colour.
SpriteRecipe RankStamp(char letter, Color color) {
    return Recipe(128, 128, [=](Pixmap& p) {
        Vec2 c = p.centre();
        glow(
            p, [c](Vec2 q) { return circle(q, c, 54); }, {color.r, color.g, color.b, 0.5f}, 8);
        fill(
            p, [c](Vec2 q) { return circle(q, c, 56); }, kOutline);
        fill(
            p, [c](Vec2 q) { return circle(q, c, 54); },
            RadialGradient{c + Vec2{-14, 18}, 80, mix(color, Grey(1), 0.35f),
                           mix(color, Grey(0), 0.35f)});
        fill(
            p, [c](Vec2 q) { return outline(circle(q, c, 46), 2.0f); }, Grey(1, 0.55f));
        std::vector<std::vector<Vec2>> strokes;
        switch (letter) {
        case 'S':
            strokes.push_back(Arc({64, 80}, {17, 14}, 20, 270, 20));
            strokes.push_back(Arc({64, 52}, {17, 14}, 90, -160, 20));
            break;
        case 'A':
            strokes.push_back({{44, 36}, {64, 92}, {84, 36}});
            strokes.push_back({{51, 56}, {77, 56}});
            break;
        case 'B':
            strokes.push_back({{48, 36}, {48, 92}});
            strokes.push_back({{48, 92}, {64, 92}});
            strokes.push_back(Arc({64, 79}, {14, 13}, 90, -90, 12));
            strokes.push_back({{48, 66}, {66, 66}});
            strokes.push_back(Arc({66, 51}, {16, 15}, 90, -90, 12));
            strokes.push_back({{66, 36}, {48, 36}});
            break;
        case 'C':
            strokes.push_back(Arc({66, 64}, {21, 28}, 45, 315, 24));
            break;
        default: // F
            strokes.push_back({{50, 36}, {50, 92}, {82, 92}});
            strokes.push_back({{50, 66}, {76, 66}});
            break;
        }
        auto shape = [strokes](Vec2 q) {
            float d = 1e9f;
            for (const auto& s : strokes)
                d = std::min(d, Stroke(q, s, 7.5f));
            return d;
        };
        fill(
            p,
            [&](Vec2 q) {
                return shape(q - Vec2{0, -3}) - 1;
            },
            Grey(0, 0.45f));
        fill(
            p, [&](Vec2 q) { return shape(q) - 2.5f; }, kOutline);
        fill(p, shape, Grey(1));
    });
}

// Unlock by jewels: the jewel in its own colour.
SpriteRecipe LockJewel() {
    SpriteRecipe recipe = Jewel();
    auto base = recipe.paint;
    recipe.paint = [base](Pixmap& p) {
        base(p);
        // Colour the grey jewel cyan.
        p.for_each([&](int x, int y, Vec2) {
            Color& c = p.at(x, y);
            c = {c.r * 0.45f, c.g * 0.88f, c.b, c.a};
        });
    };
    return recipe;
}

// Unlock by videos: a play sign on a small screen.
SpriteRecipe LockAds() {
    return Recipe(64, 64, [](Pixmap& p) {
        Vec2 c = p.centre();
        auto screen = [c](Vec2 q) { return rounded_box(q, c, {26, 19}, 7); };
        fill(
            p, [&](Vec2 q) { return screen(q) - 1.5f; }, kOutline);
        fill(p, screen, VerticalGradient{12, 52, Rgb(0xd23a64), Rgb(0xff7a9c)});
        fill(
            p,
            [c](Vec2 q) {
                return polygon(q, {{c.x - 7, c.y - 11}, {c.x + 12, c.y}, {c.x - 7, c.y + 11}});
            },
            Grey(1));
    });
}

SpriteRecipe Ring(int size, float width, float softness) {
    return Recipe(size, size, [=](Pixmap& p) {
        Vec2 c = p.centre();
        float r = c.x - softness - width;
        auto ring = [=](Vec2 q) { return outline(circle(q, c, r), width); };
        glow(p, ring, Grey(1, 0.5f), softness);
        fill(p, ring, Grey(1));
    });
}

SpriteRecipe Disk(int size, float softness) {
    return Recipe(size, size, [=](Pixmap& p) {
        Vec2 c = p.centre();
        float r = c.x - softness - 1;
        auto disk = [=](Vec2 q) { return circle(q, c, r); };
        glow(p, disk, Grey(1, 0.45f), softness);
        fill(p, disk,
             RadialGradient{c + Vec2{-r * 0.25f, r * 0.3f}, r * 1.4f, Grey(1), Grey(0.78f)});
    });
}

// The danger flash: the screen's edges lit, its middle clear.
SpriteRecipe Vignette() {
    return Recipe(90, 160, [](Pixmap& p) {
        Vec2 c = p.centre();
        p.for_each([&](int x, int y, Vec2 q) {
            Vec2 d{(q.x - c.x) / c.x, (q.y - c.y) / c.y};
            float r = std::max(std::abs(d.x), std::abs(d.y) * 0.9f);
            float a = std::clamp((r - 0.55f) / 0.45f, 0.0f, 1.0f);
            p.blend(x, y, Grey(1), a * a);
        });
    });
}

// A difficulty button's face: a dark plate with a rim in the difficulty's colour.
SpriteRecipe DifficultyFace(Color color) {
    return Recipe(256, 140, [=](Pixmap& p) {
        Vec2 c = p.centre();
        auto plate = [c](Vec2 q) { return rounded_box(q, c, c - Vec2{8, 8}, 26); };
        glow(p, plate, {color.r, color.g, color.b, 0.55f}, 8);
        fill(p, plate, VerticalGradient{0, p.size().y, Rgb(0x0d1020), Rgb(0x1d2240)});
        fill(
            p, [&](Vec2 q) { return outline(plate(q) + 3, 2.5f); }, color);
    });
}

} // namespace

void RegisterSpriteArt(platform::Engine& engine) {
    auto& art = engine.module<platform::SpriteLibrary>();
    if (art.contains("note_touch")) return;

    // Backgrounds.
    art.add("title_background", Background(Rgb(0x1c1748), Rgb(0x05060d), Rgb(0x7a3cff, 0.45f),
                                           {0.8f, 0.8f}, Rgb(0x1ec8ff, 0.3f), {0.15f, 0.25f}));
    art.add("lobby_background", Background(Rgb(0x141634), Rgb(0x06070f), Rgb(0x5a3cff, 0.32f),
                                           {0.9f, 0.95f}, Rgb(0xff3c9a, 0.18f), {0.05f, 0.1f}));
    art.add("sync_background", Background(Rgb(0x10233a), Rgb(0x05070d), Rgb(0x1ec8ff, 0.3f),
                                          {0.5f, 0.75f}, Rgb(0x7a3cff, 0.25f), {0.5f, 0.1f}));
    art.add("background_glow", RadialGlow(128, 0));

    // The board.
    art.add("note_touch", TapNote());
    art.add("note_slide_left", SlideNote(true, false));
    art.add("note_slide_right", SlideNote(false, true));
    art.add("note_slide_both", SlideNote(true, true));
    art.add("note_hold_head", HoldHead());
    art.add("note_hold_body", HoldBody());
    art.add("note_hold_touching", HoldTouching());
    art.add("judgement_line", JudgementLine());
    art.add("board_lane", BoardLane());
    const std::array<std::pair<const char*, int>, 4> difficulties = {
        {{"Easy", 0x5de68c}, {"Normal", 0x5ab8ff}, {"Hard", 0xff9a4d}, {"Crazy", 0xff4d73}}};
    for (const auto& [name, colour] : difficulties)
        art.add(std::string("difficulty_") + name, DifficultyFace(Rgb(colour)));

    // Panels and controls.
    art.add("popup_panel", Panel(28, 10, 0.9f));
    art.add("song_row", Panel(22, 6, 0.7f));
    art.add("song_row_soon", Panel(22, 0, 0.3f));
    art.add("tutorial_message", Panel(22, 0, 0.4f));
    art.add("jewel_panel", Pill(30, 0.9f));
    art.add("lock_badge", ButtonFace(22));
    art.add("button", ButtonFace(24));
    art.add("tab", ButtonFace(18));
    art.add("tab_selected", ButtonFace(18));
    art.add("lp_panel", Panel(20, 0, 0));
    art.add("tag_new", Pill(14));
    art.add("tag_best", Pill(20));
    art.add("tag_all_combo", Pill(20));
    art.add("button_glow", EdgeGlow(26, 14));
    art.add("tutorial_checker", EdgeGlow(20, 12));
    art.add("unlock_glow", RadialGlow(128, 0.1f));
    art.add("life_back", Pill(13, 0.8f));
    art.add("life_fill", Pill(11, 0.75f));
    // The life bar's pulse plays at every change of life: a soft light, no line.
    art.add("life_glow", EdgeGlow(13, 10, 0));
    art.add("danger", Vignette());

    // Icons.
    art.add("jewel", Jewel());
    art.add("star", Star());
    art.add("favorite_off", Heart());
    art.add("favorite_on", Heart());
    art.add("lp_disc", Disc());
    art.add("lock_jewel", LockJewel());
    art.add("lock_ads", LockAds());
    art.add("touch_effect", Ring(96, 4, 8));
    art.add("circle", Disk(128, 10));
    art.add("rank_s", RankStamp('S', Rgb(0xffc83a)));
    art.add("rank_a", RankStamp('A', Rgb(0xff5a7a)));
    art.add("rank_b", RankStamp('B', Rgb(0x4aa8ff)));
    art.add("rank_c", RankStamp('C', Rgb(0x4ade80)));
    art.add("rank_f", RankStamp('F', Rgb(0x8a8fa8)));
}
