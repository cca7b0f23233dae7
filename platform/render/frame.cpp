/*
 * Packs colours and appends geometry to the three lists of one Frame. The quad and fan methods
 * first call reserve_draw, which extends the last draw or opens a new one, and then push their
 * vertices and indices. A command knows its indices only by start and count, so exactly the
 * reserved number must follow before anything else is added.
 */
#include "frame.h"

#include <algorithm>

namespace platform::render {

ClipRect intersect(ClipRect a, ClipRect b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    // Rectangles that do not meet would give a negative size, which the result cuts to 0.
    int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

std::uint32_t pack_color(Color c) {
    float a = std::clamp(c.a, 0.0f, 1.0f);
    auto byte = [](float v) {
        return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    // Adding 0.5 rounds to the nearest byte: (1, 0.5, 0) at alpha 0.5 becomes 128, 64, 0 and 128.
    return byte(c.r * a) | byte(c.g * a) << 8 | byte(c.b * a) << 16 | byte(a) << 24;
}

std::uint32_t pack_light(Color c) {
    // The alpha has already scaled the three colours, so a fading light still dims.
    return pack_color(c) & 0x00ffffffu;
}

void FrameWriter::clear(ClipRect area, Color color) {
    DrawCommand command;
    command.kind = DrawCommand::Kind::Clear;
    command.clip = area;
    command.clear_color = color;
    command.first_index = static_cast<std::uint32_t>(m_frame.indices.size());
    m_frame.commands.push_back(command);
}

void FrameWriter::reserve_draw(std::uint32_t count) {
    auto& commands = m_frame.commands;
    // A Clear as the last command also forces a new draw, so geometry stays on its own side of the
    // clear.
    if (commands.empty() || commands.back().kind != DrawCommand::Kind::Draw ||
        commands.back().texture != m_texture || !(commands.back().clip == m_clip)) {
        DrawCommand command;
        command.texture = m_texture;
        command.clip = m_clip;
        command.first_index = static_cast<std::uint32_t>(m_frame.indices.size());
        commands.push_back(command);
    }
    commands.back().index_count += count;
}

void FrameWriter::quad(const Vec2 (&corners)[4], const Vec2 (&uv)[4], std::uint32_t color,
                       Shading shading) {
    reserve_draw(6);
    auto base = static_cast<std::uint32_t>(m_frame.vertices.size());
    for (int i = 0; i < 4; ++i)
        m_frame.vertices.push_back({corners[i].x,
                                    corners[i].y,
                                    uv[i].x,
                                    uv[i].y,
                                    color,
                                    static_cast<std::uint8_t>(shading),
                                    {0, 0, 0}});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        m_frame.indices.push_back(base + i);
}

void FrameWriter::fan(const Vec2* points, const Vec2* uv, int count, std::uint32_t color) {
    // Below three points there is no triangle, and a negative count would wrap when made unsigned.
    if (count < 3) return;
    reserve_draw(static_cast<std::uint32_t>(3 * (count - 2)));
    auto base = static_cast<std::uint32_t>(m_frame.vertices.size());
    for (int i = 0; i < count; ++i)
        m_frame.vertices.push_back(
            {points[i].x, points[i].y, uv[i].x, uv[i].y, color, 0, {0, 0, 0}});
    for (int i = 1; i + 1 < count; ++i) {
        m_frame.indices.push_back(base);
        m_frame.indices.push_back(base + static_cast<std::uint32_t>(i));
        m_frame.indices.push_back(base + static_cast<std::uint32_t>(i + 1));
    }
}

} // namespace platform::render
