#pragma once
// The renderer shared by the desktop and the browser: draws the engine's loaded scenes as they
// stand (the world through its cameras, then the canvases) with OpenGL ES 3.0, which is WebGL2.
// Sprites come from the engine's SpriteLibrary, painted once into an atlas; texts from a glyph
// atlas baked on demand from the fonts given. A window backend makes the context current,
// calls draw() and swaps; it may call draw() again at any time (a screen capture).

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/render/fonts.h"
#include "platform/render/frame.h"
#include "platform/render/render_target.h"
#include "platform/result.h"

namespace platform {

namespace render {
class GlBackend;
class SpriteAtlas;
class GlyphCache;
class RuntimeTextures;
class AtlasPages;
class FrameBuilder;
} // namespace render

struct RendererOptions {
    // Tried in order for every glyph; a font that does not open is skipped with one line on
    // stderr. find_default_fonts() gives the usual list.
    std::vector<FontSource> fonts;
};

struct RenderStats {
    int draw_calls = 0;
    int vertices = 0;
    int textures = 0;
    // Glyphs baked so far.
    int glyphs = 0;
};

enum class ReadArea { Drawable, Viewport };

class Renderer {
public:
    // Needs a current OpenGL ES 3.0 / WebGL2 context and one usable font; fails with a message
    // that says what is missing.
    static Result<std::unique_ptr<Renderer>> create(const RendererOptions& options);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Builds the frame of the scenes as they stand and draws it into the framebuffer bound now.
    void draw(Engine& engine, const RenderTarget& target);
    // What the last draw left in the framebuffer (before the swap): the whole drawable or the
    // logical screen's viewport, RGB rows from the top.
    Texture read_pixels(const RenderTarget& target, ReadArea area = ReadArea::Drawable) const;
    const RenderStats& stats() const { return m_stats; }
    // "OpenGL ES 3.2 Mesa ... | llvmpipe ..."
    const std::string& description() const;

    // The CPU half of draw(): the frame built, nothing sent.
    const render::Frame& build(Engine& engine, const RenderTarget& target);
    // The GPU half: the frame last built, drawn into the framebuffer bound now.
    void submit(Engine& engine, const RenderTarget& target);
    // The frame last built uploads texture pixels (a glyph baked, a picture shown).
    bool textures_changed() const;

    // For a window that redraws only what changed: the frame last built is drawn into the
    // renderer's own framebuffer, which keeps its picture between frames, only inside `area`
    // (drawable pixels; whole when that framebuffer is new), and the picture is then copied
    // whole into the window's framebuffer, bound afterwards (read_pixels reads it there).
    void submit_kept(Engine& engine, const RenderTarget& target, render::ClipRect area);
    // Copies the kept picture into the window's framebuffer again.
    void show_kept();

private:
    Renderer();
    void prepare(Engine& engine);
    void send(Engine& engine, const RenderTarget& target, const render::ClipRect* limit);

    std::unique_ptr<render::GlBackend> m_gl;
    std::unique_ptr<render::AtlasPages> m_atlas;
    std::unique_ptr<render::SpriteAtlas> m_sprites;
    std::unique_ptr<render::GlyphCache> m_glyphs;
    std::unique_ptr<render::RuntimeTextures> m_pictures;
    std::unique_ptr<render::FrameBuilder> m_builder;
    render::Frame m_frame;
    RenderStats m_stats;
};

// The target for a logical screen shown whole and centred in a drawable, keeping its aspect
// (bars where the shapes differ).
RenderTarget letterbox(ScreenSize screen, int drawable_width, int drawable_height);

} // namespace platform
