#pragma once
// The GPU side of the renderer: OpenGL ES 3.0 exactly (the WebGL2 subset, so the browser build
// compiles the same file): one shader, one vertex array, one vertex and one index buffer filled
// once a frame, and one draw call per command of the frame. It saves the GL state it touches
// and restores it after a frame. Leaves out: mipmaps, multisampling, depth and stencil.

#include <cstdint>
#include <map>
#include <memory>

#include "platform/device.h"
#include "platform/render/atlas.h"
#include "platform/render/frame.h"
#include "platform/result.h"

namespace platform::render {

class GlBackend {
public:
    // Needs a current OpenGL ES 3.0 (or WebGL2) context.
    static Result<std::unique_ptr<GlBackend>> create();
    ~GlBackend();
    GlBackend(const GlBackend&) = delete;
    GlBackend& operator=(const GlBackend&) = delete;

    // "OpenGL ES 3.2 Mesa ... | llvmpipe ..."
    const std::string& description() const { return m_description; }

    // Sends the atlas rows changed since the last call.
    void upload(AtlasPages& atlas);
    void upload(TextureId id, const Texture& picture);
    void release(TextureId id);

    struct Submitted {
        int draw_calls = 0;
        int textures = 0;
    };
    // Draws the frame into the framebuffer bound now; `screen` is the logical screen size the
    // positions are in, `viewport` where it goes in the drawable. With `limit`, only the pixels
    // inside it are drawn (the rest keep what they hold).
    Submitted submit(const Frame& frame, Vec2 screen, Rect viewport,
                     const ClipRect* limit = nullptr);

    // A framebuffer of the renderer's own that keeps its picture from one frame to the next, so
    // that a frame may redraw only what changed; the window's own framebuffer keeps nothing
    // after a swap. bind_kept() makes it the one drawn into, at this size: false when it was
    // made anew (its picture is empty) or cannot be made (then the one bound before stays).
    bool bind_kept(int width, int height);
    // Copies the kept picture whole into the framebuffer bound before bind_kept() (the
    // window's), which is bound afterwards.
    void show_kept();

    // The drawable's pixels in `area` (drawable pixels, origin at the bottom left), as RGB rows
    // from the top.
    Texture read_pixels(int x, int y, int width, int height) const;

private:
    GlBackend() = default;
    unsigned texture(TextureId id) const;

    std::string m_description;
    unsigned m_program = 0;
    unsigned m_vertex_array = 0;
    unsigned m_vertex_buffer = 0;
    unsigned m_index_buffer = 0;
    int m_screen_uniform = -1;
    int m_texture_uniform = -1;
    std::map<TextureId, unsigned> m_textures;
    unsigned m_kept_framebuffer = 0;
    unsigned m_kept_color = 0;
    unsigned m_shown_framebuffer = 0;
    int m_kept_width = 0, m_kept_height = 0;
    bool m_kept_failed = false;
};

} // namespace platform::render
