#pragma once
// Turns the loaded scenes into one frame, on the CPU (no GL here, so it is measured and tested
// on its own). The order is the one a phone engine composes: the whole drawable is cleared to
// black (the letterbox bars); the enabled world cameras draw in ascending depth, each clearing
// its viewport and drawing the world objects of its layers (sprites, text meshes, particles),
// far ones first; then the canvases draw in sort order as a screen-space overlay.
//
// Everything is placed in logical screen pixels (the screen the game sees); the target's
// viewport says where that screen lies in the drawable, so the frame fills a letterboxed
// window or the whole window alike.

#include <memory>
#include <optional>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/render/frame.h"
#include "platform/render/glyph_cache.h"
#include "platform/render/render_target.h"
#include "platform/render/runtime_textures.h"
#include "platform/render/sprite_atlas.h"
#include "platform/ui/draw_list.h"

namespace platform {

class SpriteRenderer;
class TextMesh;
class ParticleEffect;

namespace render {

class FrameBuilder {
public:
    FrameBuilder(SpriteAtlas& sprites, GlyphCache& glyphs, RuntimeTextures& pictures)
        : m_sprites(sprites), m_glyphs(glyphs), m_pictures(pictures) {}

    void build(Engine& engine, const RenderTarget& target, Frame& frame);

private:
    struct WorldEntry {
        const Object* object;
        const SpriteRenderer* sprite;
        const TextMesh* label;
        const ParticleEffect* particles;
        float z;
        int layer;
    };
    // World to logical screen pixels for one camera (orthographic: a scale and an offset).
    struct View {
        Vec2 scale, offset;
        Vec2 operator()(Vec3 world) const {
            return {world.x * scale.x + offset.x, world.y * scale.y + offset.y};
        }
    };

    void gather(Object& object);
    void draw_camera(const Camera& camera);
    void draw_sprite(const View& view, const WorldEntry& entry);
    void draw_label(const View& view, const WorldEntry& entry);
    void draw_particles(const ParticleEffect& effect, const View& view, float size_scale,
                        float alpha);
    void draw_item(const DrawItem& item);
    void draw_image(const DrawItem& item, Color color, Rect rect);
    void draw_text(const DrawItem& item, Color color, Rect rect);
    // A sprite over a quad given by an origin and two axes (logical pixels), sliced with the
    // border given in the same units.
    void sprite_quad(const SpriteFrame& frame, Vec2 origin, Vec2 x_axis, Vec2 y_axis, Vec2 size,
                     float border_scale, std::uint32_t color);
    ClipRect to_drawable(Rect logical) const;

    SpriteAtlas& m_sprites;
    GlyphCache& m_glyphs;
    RuntimeTextures& m_pictures;

    // Per frame.
    std::optional<FrameWriter> m_writer;
    RenderTarget m_target;
    Vec2 m_screen;    // logical screen size
    Vec2 m_to_target; // drawable pixels per logical pixel
    ClipRect m_screen_clip;
    // Scratch, kept between frames.
    std::vector<const Camera*> m_cameras;
    std::vector<WorldEntry> m_world;
    std::vector<DrawItem> m_items;
    std::vector<GlyphCache::Placed> m_placed;
};

} // namespace render
} // namespace platform
