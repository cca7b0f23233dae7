/*
 * Compares a new frame with a copy of the last drawn one: first the parts that rule out a partial
 * redraw (target, sizes, indices, commands), then the triangles corner by corner. area_to_draw
 * only reads that copy, and drawn replaces it. So drawn has to follow the drawing of a frame, with
 * the same frame and target, or the next comparison is made against a picture the framebuffer does
 * not hold.
 */
#include "platform/render/screen_changes.h"

#include <algorithm>
#include <cmath>

namespace platform::render {

namespace {

// Floats are compared exactly, so even the smallest movement counts as a change.
bool same_vertex(const Vertex& a, const Vertex& b) {
    return a.x == b.x && a.y == b.y && a.u == b.u && a.v == b.v && a.color == b.color &&
           a.shading == b.shading;
}

bool same_command(const DrawCommand& a, const DrawCommand& b) {
    return a.kind == b.kind && a.texture == b.texture && a.clip == b.clip &&
           a.first_index == b.first_index && a.index_count == b.index_count &&
           a.clear_color == b.clear_color;
}

bool same_target(const RenderTarget& a, const RenderTarget& b) {
    return a.width == b.width && a.height == b.height && a.viewport.x == b.viewport.x &&
           a.viewport.y == b.viewport.y && a.viewport.width == b.viewport.width &&
           a.viewport.height == b.viewport.height;
}

// A box around points, in logical screen pixels.
struct Bounds {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
    void add(const Vertex& v) {
        if (empty) {
            x0 = x1 = v.x;
            y0 = y1 = v.y;
            empty = false;
            return;
        }
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
};

} // namespace

std::optional<ClipRect> ScreenChanges::area_to_draw(const Frame& frame, const RenderTarget& target,
                                                    Vec2 screen, bool textures_changed) const {
    const ClipRect whole{0, 0, target.width, target.height};
    // Equal vertex counts matter beyond the comparison itself: the loop below checks an index
    // against the new frame's size and then uses it in both lists.
    if (textures_changed || !m_kept_valid || !same_target(target, m_kept_target) ||
        frame.vertices.size() != m_kept.vertices.size() || frame.indices != m_kept.indices ||
        !std::equal(frame.commands.begin(), frame.commands.end(), m_kept.commands.begin(),
                    m_kept.commands.end(), same_command))
        return whole;
    // The same draws of the same triangles: what changed is where the changed ones lay and lie.
    Bounds changed;
    for (std::size_t i = 0; i + 2 < frame.indices.size(); i += 3) {
        const std::uint32_t corners[3] = {frame.indices[i], frame.indices[i + 1],
                                          frame.indices[i + 2]};
        bool same = true;
        // An index past the vertices makes the triangle count as changed, and the next loop then
        // gives up and returns the whole target.
        for (std::uint32_t c : corners)
            same = same && c < frame.vertices.size() &&
                   same_vertex(frame.vertices[c], m_kept.vertices[c]);
        if (same) continue;
        // Old and new corners both go in. A triangle that moved from x 10..20 to 30..40 gives a
        // box of 10..40, so the place it left is painted over too.
        for (std::uint32_t c : corners) {
            if (c >= frame.vertices.size()) return whole;
            changed.add(frame.vertices[c]);
            changed.add(m_kept.vertices[c]);
        }
    }
    if (changed.empty) return std::nullopt;
    if (screen.x <= 0 || screen.y <= 0) return whole;
    // To drawable pixels, with a pixel's margin for the edges' smoothing.
    const float sx = target.viewport.width / screen.x, sy = target.viewport.height / screen.y;
    // Rounds outward, then widens. With a viewport at 0, sx of 2 and a box of 10.3..20.2, the
    // edges 20.6 and 40.4 become 20 - 2 = 18 and 41 + 2 = 43.
    const int x0 = static_cast<int>(std::floor(target.viewport.x + changed.x0 * sx)) - 2;
    const int y0 = static_cast<int>(std::floor(target.viewport.y + changed.y0 * sy)) - 2;
    const int x1 = static_cast<int>(std::ceil(target.viewport.x + changed.x1 * sx)) + 2;
    const int y1 = static_cast<int>(std::ceil(target.viewport.y + changed.y1 * sy)) + 2;
    const ClipRect area = intersect({x0, y0, x1 - x0, y1 - y0}, whole);
    if (area.width <= 0 || area.height <= 0) return std::nullopt; // off the drawable
    return area;
}

void ScreenChanges::drawn(const Frame& frame, const RenderTarget& target) {
    // Assigned, not rebuilt: the copy keeps its capacity, so this costs no allocation once the
    // frames have reached their size.
    m_kept.vertices.assign(frame.vertices.begin(), frame.vertices.end());
    m_kept.indices.assign(frame.indices.begin(), frame.indices.end());
    m_kept.commands.assign(frame.commands.begin(), frame.commands.end());
    m_kept_target = target;
    m_kept_valid = true;
    // The window still shows the picture before this one, until shown is called.
    m_shown = false;
}

} // namespace platform::render
