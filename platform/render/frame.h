#pragma once
// One frame as the GPU will take it: a vertex list, an index list and the commands that cut it
// into draws. A new draw starts only where the texture or the clip changes, so the number of
// draws grows with texture changes, not with elements. Positions are logical screen pixels
// (origin at the bottom left); clips are drawable pixels, as the scissor takes them.
//
// Blending is one state for everything: premultiplied alpha. A colour with alpha 0 then adds
// light (particles glow) without another draw.

#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace platform::render {

enum class Shading : std::uint8_t {
    Picture = 0,  // texture × colour
    Distance = 1, // a glyph's distance field, cut at its outline, × colour
};

struct Vertex {
    float x, y;
    float u, v;
    std::uint32_t color; // premultiplied RGBA, one byte each, red in the lowest byte
    std::uint8_t shading, pad[3];
};
static_assert(sizeof(Vertex) == 24);

// Textures a frame draws from: atlas pages 0 to kRuntimeTextures - 1, then run-time pictures.
using TextureId = std::uint32_t;
inline constexpr TextureId kRuntimeTextures = 1000;

struct ClipRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(ClipRect, ClipRect) = default;
};
// What two clips share (empty: no width or height).
ClipRect intersect(ClipRect a, ClipRect b);

struct DrawCommand {
    enum class Kind { Draw, Clear };
    Kind kind = Kind::Draw;
    TextureId texture = 0;
    ClipRect clip;
    std::uint32_t first_index = 0, index_count = 0;
    Color clear_color; // Clear: fills `clip`
};

struct Frame {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<DrawCommand> commands;
    void clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
};

// A straight colour as the vertices keep it (premultiplied).
std::uint32_t pack_color(Color straight);
// The same colour as added light: it brightens what lies below and covers nothing.
std::uint32_t pack_light(Color straight);

// Appends geometry to a frame, starting a new draw when the texture or the clip changes.
class FrameWriter {
public:
    explicit FrameWriter(Frame& frame) : m_frame(frame) {}

    void set_texture(TextureId texture) { m_texture = texture; }
    void set_clip(ClipRect clip) { m_clip = clip; }
    ClipRect clip() const { return m_clip; }
    void clear(ClipRect area, Color color);

    // A quad from four corners (counter-clockwise from the bottom left) and their texture
    // coordinates.
    void quad(const Vec2 (&corners)[4], const Vec2 (&uv)[4], std::uint32_t color,
              Shading shading = Shading::Picture);
    // A fan of triangles around points[0].
    void fan(const Vec2* points, const Vec2* uv, int count, std::uint32_t color);

private:
    void reserve_draw(std::uint32_t indices);

    Frame& m_frame;
    TextureId m_texture = 0;
    ClipRect m_clip;
};

} // namespace platform::render
