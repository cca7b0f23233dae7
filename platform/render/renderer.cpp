/*
 * Turns the engine's scenes into a frame on the CPU and sends it to OpenGL in a separate step.
 * Building refreshes the sprites and starts a new round of run-time pictures before the frame
 * builder fills the one kept frame; sending uploads textures first and then draws that frame. A
 * submit therefore needs an earlier build, and a window can look at the built frame in between to
 * decide how much to redraw.
 */
#include "renderer.h"

#include <algorithm>
#include <cstdio>

#include "platform/render/atlas.h"
#include "platform/render/frame_builder.h"
#include "platform/render/gl_backend.h"
#include "platform/render/glyph_cache.h"
#include "platform/render/runtime_textures.h"
#include "platform/render/sprite_atlas.h"
#include "platform/render/sprite_library.h"

namespace platform {

// Defined here because the header only forward-declares the types its unique_ptrs own, and
// destroying them needs the full types.
Renderer::Renderer() = default;
Renderer::~Renderer() = default;

Result<std::unique_ptr<Renderer>> Renderer::create(const RendererOptions& options) {
    auto gl = render::GlBackend::create();
    if (!gl) return gl.error();
    std::vector<std::unique_ptr<render::Font>> fonts;
    // A font that fails to load is only reported; the rest keep their order, which is the order
    // glyphs are looked up in.
    for (const FontSource& source : options.fonts) {
        auto font = render::load_font(source);
        if (font)
            fonts.push_back(std::move(*font));
        else
            std::fprintf(stderr, "tapline: %s; using the next font\n",
                         font.error().message.c_str());
    }
    if (fonts.empty())
        return Error{"no usable font for the texts (Debian packages fonts-noto-cjk and "
                     "fonts-dejavu-core)"};
    std::unique_ptr<Renderer> renderer(new Renderer());
    renderer->m_gl = std::move(*gl);
    // The glyph cache keeps a reference to the atlas, so the atlas is made first. The members are
    // declared in this order too, so the atlas is destroyed after the cache.
    renderer->m_atlas = std::make_unique<render::AtlasPages>();
    renderer->m_sprites = std::make_unique<render::SpriteAtlas>(*renderer->m_atlas);
    renderer->m_glyphs = std::make_unique<render::GlyphCache>(std::move(fonts), *renderer->m_atlas);
    renderer->m_pictures = std::make_unique<render::RuntimeTextures>();
    renderer->m_builder = std::make_unique<render::FrameBuilder>(
        *renderer->m_sprites, *renderer->m_glyphs, *renderer->m_pictures);
    return renderer;
}

const std::string& Renderer::description() const {
    return m_gl->description();
}

// Must run before the builder: begin_frame() empties the upload queue and unmarks every picture,
// and building then marks those still shown.
void Renderer::prepare(Engine& engine) {
    m_sprites->update(engine.module<SpriteLibrary>());
    m_pictures->begin_frame();
}

const render::Frame& Renderer::build(Engine& engine, const RenderTarget& target) {
    prepare(engine);
    m_builder->build(engine, target, m_frame);
    return m_frame;
}

void Renderer::draw(Engine& engine, const RenderTarget& target) {
    build(engine, target);
    submit(engine, target);
}

// An atlas page counts as changed when its dirty range is not empty. Ask after build(), since the
// picture uploads are those queued for that frame.
bool Renderer::textures_changed() const {
    for (int p = 0; p < m_atlas->page_count(); ++p)
        if (m_atlas->page(p).dirty_end > m_atlas->page(p).dirty_begin) return true;
    return !m_pictures->uploads().empty();
}

void Renderer::submit(Engine& engine, const RenderTarget& target) {
    send(engine, target, nullptr);
}

void Renderer::submit_kept(Engine& engine, const RenderTarget& target, render::ClipRect area) {
    // False means the kept framebuffer holds no earlier picture to build on, so the limit is
    // dropped and the whole frame is drawn.
    const bool kept = m_gl->bind_kept(target.width, target.height);
    send(engine, target, kept ? &area : nullptr);
    m_gl->show_kept();
}

void Renderer::show_kept() {
    m_gl->show_kept();
}

// Textures go up before the draw that samples them. A null `limit` draws everywhere. releases()
// also forgets the pictures it lists, so each is released once.
void Renderer::send(Engine& engine, const RenderTarget& target, const render::ClipRect* limit) {
    m_gl->upload(*m_atlas);
    for (const auto& upload : m_pictures->uploads())
        m_gl->upload(upload.id, *upload.picture);
    for (render::TextureId id : m_pictures->releases())
        m_gl->release(id);
    ScreenSize screen = engine.device().screen_size();
    auto submitted = m_gl->submit(m_frame,
                                  {static_cast<float>(std::max(1, screen.width)),
                                   static_cast<float>(std::max(1, screen.height))},
                                  target.viewport, limit);
    m_stats.draw_calls = submitted.draw_calls;
    m_stats.textures = submitted.textures;
    m_stats.vertices = static_cast<int>(m_frame.vertices.size());
    // A running total since creation, while the other figures describe this frame.
    m_stats.glyphs = static_cast<int>(m_glyphs->baked_count());
}

Texture Renderer::read_pixels(const RenderTarget& target, ReadArea area) const {
    if (area == ReadArea::Drawable) return m_gl->read_pixels(0, 0, target.width, target.height);
    // The corner is clamped first and the size then to what is left beyond it, so the area read
    // stays inside the drawable even if the viewport reaches over its edge.
    int x = std::clamp(static_cast<int>(std::lround(target.viewport.x)), 0, target.width);
    int y = std::clamp(static_cast<int>(std::lround(target.viewport.y)), 0, target.height);
    int w = std::clamp(static_cast<int>(std::lround(target.viewport.width)), 0, target.width - x);
    int h = std::clamp(static_cast<int>(std::lround(target.viewport.height)), 0, target.height - y);
    return m_gl->read_pixels(x, y, w, h);
}

RenderTarget letterbox(ScreenSize screen, int width, int height) {
    RenderTarget target{
        width, height, {0, 0, static_cast<float>(width), static_cast<float>(height)}};
    // An empty screen or drawable gets the full-size viewport, which avoids dividing by zero
    // below.
    if (screen.width <= 0 || screen.height <= 0 || width <= 0 || height <= 0) return target;
    // The smaller ratio makes both sides fit. An 800 x 600 screen in 1920 x 1080 has ratios 2.4
    // and 1.8; 1.8 gives 1440 x 1080 at x = 240, y = 0.
    float scale = std::min(static_cast<float>(width) / static_cast<float>(screen.width),
                           static_cast<float>(height) / static_cast<float>(screen.height));
    float w = std::round(static_cast<float>(screen.width) * scale);
    float h = std::round(static_cast<float>(screen.height) * scale);
    // Whole pixels keep the edges sharp; with an odd remainder the extra pixel goes to the right
    // or the top.
    target.viewport = {std::floor((static_cast<float>(width) - w) / 2),
                       std::floor((static_cast<float>(height) - h) / 2), w, h};
    return target;
}

} // namespace platform
