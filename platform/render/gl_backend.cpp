/*
 * Draws finished frames with OpenGL ES 3. create() checks the context and builds the one program,
 * vertex array and pair of buffers; the upload() calls bring atlas pages and pictures into
 * textures, and submit() replays a frame's commands in their order. m_textures ties the frame's
 * texture ids to GL names, so a texture has to be uploaded before the submit() that draws with it.
 * For partial redraws the order is bind_kept(), submit(), show_kept(). These calls, the destructor
 * included, need the same context to be current.
 */
#include "gl_backend.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/render/glyph_cache.h"

namespace platform::render {

namespace {

// Positions are logical pixels; the shader maps them onto the viewport.
constexpr const char* kVertexShader = R"(#version 300 es
precision highp float;
uniform vec2 u_screen;
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_shading;
out vec2 v_uv;
out vec4 v_color;
flat out float v_distance;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_distance = a_shading.x;
    gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Pictures: the premultiplied texel times the premultiplied colour. Glyphs: the distance field
// cut at its outline (0.5) with a soft edge one screen pixel wide. Small text is cut a little
// outside its outline, as print darkens stems at small sizes: a stroke thinner than a pixel
// that falls between two rows of pixels would otherwise fade to two faint rows.
static_assert(GlyphCache::kPadding == 6, "the glyph shader's kFieldStep is for a padding of 6");
constexpr const char* kFragmentShader = R"(#version 300 es
precision mediump float;
uniform sampler2D u_texture;
// The glyph field rises 128 of its 255 levels over the glyph's padding of 6 texels.
const float kFieldStep = 128.0 / 6.0 / 255.0;
in vec2 v_uv;
in vec4 v_color;
flat in float v_distance;
out vec4 o_color;
void main() {
    vec4 texel = texture(u_texture, v_uv);
    if (v_distance > 0.5) {
        float d = texel.a;
        // The field's change over one screen pixel, from the texels a pixel spans (the
        // field's own slope would jump at a glyph's edge, beside the next glyph in the
        // atlas): the outline is (d - 0.5) / w pixels away.
        vec2 texels = vec2(textureSize(u_texture, 0));
        float span = 0.5 * (length(dFdx(v_uv) * texels) + length(dFdy(v_uv) * texels));
        float w = max(kFieldStep * span, 1.0 / 1024.0);
        float grow = min(0.25, w * 0.6);
        o_color = v_color * clamp((d - 0.5) / w + 0.5 + grow, 0.0, 1.0);
    } else {
        o_color = texel * v_color;
    }
}
)";

// On success the caller owns the shader and must delete it; on failure it is deleted here and the
// driver's log, cut to the buffer's size, goes into the error.
Result<GLuint> compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        return Error{std::string("the renderer's ") +
                     (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                     " shader does not compile: " + log};
    }
    return shader;
}

// The GL state a frame changes, put back afterwards.
struct SavedState {
    // The index buffer has no field here: GL keeps that binding inside the vertex array, so
    // putting the vertex array back brings it back too.
    GLint program, vertex_array, array_buffer, active_texture, texture, viewport[4], scissor[4];
    GLint blend_src_rgb, blend_dst_rgb, blend_src_alpha, blend_dst_alpha;
    GLfloat clear_color[4];
    GLboolean blend, scissor_test, depth_test, cull_face;

    SavedState() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertex_array);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active_texture);
        // GL keeps a texture binding per unit, so unit 0, the one submit() draws from, is selected
        // before its binding is read. The caller's active unit had to be read before this line
        // changed it.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blend_src_rgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blend_dst_rgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend_src_alpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blend_dst_alpha);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_color);
        blend = glIsEnabled(GL_BLEND);
        scissor_test = glIsEnabled(GL_SCISSOR_TEST);
        depth_test = glIsEnabled(GL_DEPTH_TEST);
        cull_face = glIsEnabled(GL_CULL_FACE);
    }
    // Runs when submit() leaves its scope, by whichever path.
    ~SavedState() {
        glUseProgram(static_cast<GLuint>(program));
        glBindVertexArray(static_cast<GLuint>(vertex_array));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(array_buffer));
        // This must come before the active unit is restored: submit() leaves unit 0 active, and
        // the saved name was read from unit 0. The other way round it would land on the caller's
        // unit.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glActiveTexture(static_cast<GLenum>(active_texture));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        glBlendFuncSeparate(static_cast<GLenum>(blend_src_rgb), static_cast<GLenum>(blend_dst_rgb),
                            static_cast<GLenum>(blend_src_alpha),
                            static_cast<GLenum>(blend_dst_alpha));
        glClearColor(clear_color[0], clear_color[1], clear_color[2], clear_color[3]);
        auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
        set(GL_BLEND, blend);
        set(GL_SCISSOR_TEST, scissor_test);
        set(GL_DEPTH_TEST, depth_test);
        set(GL_CULL_FACE, cull_face);
    }
};

// Acts on the texture bound to the active unit, so bind first. GL's default minifying filter
// expects mipmaps, and a texture without them would be incomplete and sample as black. Clamping
// keeps the linear filter from mixing in texels of the opposite edge.
void set_filtering() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

Result<std::unique_ptr<GlBackend>> GlBackend::create() {
    // glGetString gives null when no context is current, which makes this the cheapest test for
    // one.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version)
        return Error{"no current OpenGL ES context: the renderer needs OpenGL ES 3.0 (Mesa: "
                     "Debian packages libgles2 and libgl1-mesa-dri)"};
    // "OpenGL ES 3.2 Mesa" parses to 3 and 2 and passes; "OpenGL ES 2.0" fails on the major
    // number, and a desktop string such as "4.6.0" fails to match the prefix at all.
    int major = 0, minor = 0;
    if (std::sscanf(version, "OpenGL ES %d.%d", &major, &minor) != 2 || major < 3)
        return Error{std::string("the renderer needs OpenGL ES 3.0 or WebGL2; this context is \"") +
                     version + "\" (Mesa: Debian packages libgles2 and libgl1-mesa-dri)"};
    // The constructor is private, so std::make_unique cannot reach it. From here on an early
    // return destroys the half-built object, and its destructor deletes the GL names it has
    // gathered so far.
    std::unique_ptr<GlBackend> gl(new GlBackend());
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    gl->m_description = std::string(version) + " | " + (renderer ? renderer : "?");

    // The two shaders are not members, so the destructor does not cover them: each path below has
    // to delete the ones already compiled.
    auto vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    if (!vertex) return vertex.error();
    auto fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!fragment) {
        glDeleteShader(*vertex);
        return fragment.error();
    }
    gl->m_program = glCreateProgram();
    glAttachShader(gl->m_program, *vertex);
    glAttachShader(gl->m_program, *fragment);
    glLinkProgram(gl->m_program);
    // Deleting an attached shader merely marks it; GL frees it together with the program. Doing it
    // before the link check covers both outcomes.
    glDeleteShader(*vertex);
    glDeleteShader(*fragment);
    GLint linked = 0;
    glGetProgramiv(gl->m_program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = {};
        glGetProgramInfoLog(gl->m_program, sizeof log, nullptr, log);
        return Error{std::string("the renderer's shaders do not link: ") + log};
    }
    gl->m_screen_uniform = glGetUniformLocation(gl->m_program, "u_screen");
    gl->m_texture_uniform = glGetUniformLocation(gl->m_program, "u_texture");

    // Saved so that creating the renderer leaves the caller's vertex array and buffer bound as
    // they were.
    GLint previous_array = 0, previous_buffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous_array);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous_buffer);
    glGenVertexArrays(1, &gl->m_vertex_array);
    glGenBuffers(1, &gl->m_vertex_buffer);
    glGenBuffers(1, &gl->m_index_buffer);
    glBindVertexArray(gl->m_vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, gl->m_vertex_buffer);
    // This binding is recorded in the vertex array bound above. submit() relies on it: it binds
    // the vertex array and can then fill and draw from the index buffer without binding it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl->m_index_buffer);
    // The vertex layout, by the shader's attribute locations.
    struct Attribute {
        GLint size;
        GLenum type;
        GLboolean normalised;
        std::size_t offset;
    };
    // The colour bytes are normalised, so 255 reaches the shader as 1.0. The shading bytes are
    // not: a 1 arrives as 1.0, which is what the shader's test against 0.5 counts on. The array
    // index is the attribute location, so the order must match the layout numbers in the vertex
    // shader.
    const Attribute attributes[] = {{2, GL_FLOAT, GL_FALSE, offsetof(Vertex, x)},
                                    {2, GL_FLOAT, GL_FALSE, offsetof(Vertex, u)},
                                    {4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, color)},
                                    {4, GL_UNSIGNED_BYTE, GL_FALSE, offsetof(Vertex, shading)}};
    for (GLuint location = 0; location < 4; ++location) {
        const Attribute& a = attributes[location];
        glEnableVertexAttribArray(location);
        // The pointer also captures the buffer now bound to GL_ARRAY_BUFFER, so m_vertex_buffer
        // has to be bound before this loop.
        glVertexAttribPointer(location, a.size, a.type, a.normalised,
                              static_cast<GLsizei>(sizeof(Vertex)),
                              reinterpret_cast<const void*>(a.offset));
    }
    glBindVertexArray(static_cast<GLuint>(previous_array));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous_buffer));
    // GL holds an error until it is asked for, so one check here covers the whole setup.
    if (GLenum error = glGetError(); error != GL_NO_ERROR)
        return Error{"setting up the renderer failed with GL error " + std::to_string(error)};
    return gl;
}

// Also runs on an object that create() gave up on, where some names are still 0; those are
// skipped.
GlBackend::~GlBackend() {
    for (auto& [id, name] : m_textures)
        glDeleteTextures(1, &name);
    if (m_index_buffer) glDeleteBuffers(1, &m_index_buffer);
    if (m_vertex_buffer) glDeleteBuffers(1, &m_vertex_buffer);
    if (m_vertex_array) glDeleteVertexArrays(1, &m_vertex_array);
    if (m_program) glDeleteProgram(m_program);
    if (m_kept_color) glDeleteRenderbuffers(1, &m_kept_color);
    if (m_kept_framebuffer) glDeleteFramebuffers(1, &m_kept_framebuffer);
}

// 0 stands for "no texture yet", as glGenTextures does not hand out that name.
unsigned GlBackend::texture(TextureId id) const {
    auto it = m_textures.find(id);
    return it == m_textures.end() ? 0 : it->second;
}

// Page p is stored under TextureId p in the same map as the pictures, so picture ids must stay
// clear of the page numbers. The caller's binding on the active unit is put back at the end.
void GlBackend::upload(AtlasPages& atlas) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    constexpr int size = AtlasPages::kPageSize;
    for (int p = 0; p < atlas.page_count(); ++p) {
        AtlasPages::Page& page = atlas.page(p);
        auto id = static_cast<TextureId>(p);
        GLuint name = texture(id);
        if (!name) {
            glGenTextures(1, &name);
            m_textures[id] = name;
            glBindTexture(GL_TEXTURE_2D, name);
            set_filtering();
            // A page seen for the first time is sent whole, whatever its dirty range says, since
            // the texture has no storage yet.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         page.rgba.data());
        } else if (page.dirty_end > page.dirty_begin) {
            glBindTexture(GL_TEXTURE_2D, name);
            // Full-width rows from dirty_begin up to, but not including, dirty_end. A range of 10
            // to 14 sends 4 rows, starting 10 * size * 4 bytes into the page.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, page.dirty_begin, size,
                            page.dirty_end - page.dirty_begin, GL_RGBA, GL_UNSIGNED_BYTE,
                            page.rgba.data() +
                                static_cast<std::size_t>(page.dirty_begin) * size * 4);
        }
        // An empty range marks the page as sent; without this the same rows would go up again on
        // the next call.
        page.dirty_begin = page.dirty_end = 0;
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

// Sends a picture under its id, creating the texture on first use and replacing its content later;
// the size may change between calls. A picture with no area, or with fewer bytes than its size
// calls for, is ignored, because GL would read past the end of the data.
void GlBackend::upload(TextureId id, const Texture& picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < static_cast<std::size_t>(picture.width) * picture.height * 3)
        return;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = texture(id);
    if (!name) {
        glGenTextures(1, &name);
        m_textures[id] = name;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    set_filtering();
    // RGB rows are packed without padding. A picture 5 wide has rows of 15 bytes; under an
    // alignment of 4 GL would step 16 and skew the picture. The default of 4 is put back below.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, picture.width, picture.height, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, picture.rgb.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

// An unknown id is ignored. After a release the id is free, and a later upload() makes a new
// texture for it.
void GlBackend::release(TextureId id) {
    auto it = m_textures.find(id);
    if (it == m_textures.end()) return;
    glDeleteTextures(1, &it->second);
    m_textures.erase(it);
}

bool GlBackend::bind_kept(int width, int height) {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // Remembers where show_kept() must copy to. If our own framebuffer is still bound from an
    // earlier call, it must not be taken for the window's. The second test covers the time before
    // ours exists, when its 0 would match a window framebuffer of 0.
    if (static_cast<GLuint>(bound) != m_kept_framebuffer || !m_kept_framebuffer)
        m_shown_framebuffer = static_cast<GLuint>(bound);
    // After one failure there is no second try; the caller goes on drawing straight into its own
    // framebuffer.
    if (m_kept_failed) return false;
    // The old picture is still valid at this size alone, so this is the one path that returns
    // true.
    if (m_kept_framebuffer && width == m_kept_width && height == m_kept_height) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_kept_framebuffer);
        return true;
    }
    if (!m_kept_framebuffer) {
        glGenFramebuffers(1, &m_kept_framebuffer);
        glGenRenderbuffers(1, &m_kept_color);
    }
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, m_kept_color);
    // New storage has undefined content, so a resize loses the kept picture. The size is held to
    // at least 1 because an attachment of zero size makes the framebuffer incomplete.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, std::max(1, width), std::max(1, height));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    glBindFramebuffer(GL_FRAMEBUFFER, m_kept_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_kept_color);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "tapline: no framebuffer of our own; every frame is drawn whole\n");
        m_kept_failed = true;
        glBindFramebuffer(GL_FRAMEBUFFER, m_shown_framebuffer);
        return false;
    }
    m_kept_width = width;
    m_kept_height = height;
    // Our framebuffer is bound, yet the answer is false: nothing has been drawn into it, so the
    // caller has to draw the whole frame.
    return false;
}

// Does nothing when there is no kept framebuffer, as the frame then went straight into the shown
// one.
void GlBackend::show_kept() {
    if (m_kept_failed || !m_kept_framebuffer) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_kept_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_shown_framebuffer);
    // A blit obeys the scissor test, so a scissor left on by the caller would cut the copy.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, m_kept_width, m_kept_height, 0, 0, m_kept_width, m_kept_height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    // GL_FRAMEBUFFER sets the read and the draw binding together, so a read_pixels() after this
    // reads the shown picture.
    glBindFramebuffer(GL_FRAMEBUFFER, m_shown_framebuffer);
}

GlBackend::Submitted GlBackend::submit(const Frame& frame, Vec2 screen, Rect viewport,
                                       const ClipRect* limit) {
    // Declared first, so its destructor puts the caller's state back after everything below has
    // run.
    SavedState saved;
    Submitted result;
    glUseProgram(m_program);
    glUniform2f(m_screen_uniform, screen.x, screen.y);
    glUniform1i(m_texture_uniform, 0);
    glBindVertexArray(m_vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertex_buffer);
    // Both buffers are replaced whole for the frame, which lets the driver give fresh storage
    // instead of waiting for draws that still read the old data.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.vertices.size() * sizeof(Vertex)),
                 frame.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(frame.indices.size() * sizeof(std::uint32_t)),
                 frame.indices.data(), GL_STREAM_DRAW);
    glViewport(static_cast<GLint>(std::lround(viewport.x)),
               static_cast<GLint>(std::lround(viewport.y)),
               static_cast<GLsizei>(std::lround(viewport.width)),
               static_cast<GLsizei>(std::lround(viewport.height)));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colours are premultiplied, so the source is added as it is. White at half alpha is stored as
    // 0.5 in all four channels; over black it gives 0.5 + 0 * (1 - 0.5) = 0.5.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    // Distinct textures of the frame: few, so a small list.
    std::vector<TextureId> used;
    GLuint bound = 0;
    for (const DrawCommand& command : frame.commands) {
        ClipRect clip = command.clip;
        // A command wholly outside the limit is dropped here, clears included, which also keeps a
        // negative size from reaching glScissor, where it is an error.
        if (limit) {
            clip = intersect(clip, *limit);
            if (clip.width <= 0 || clip.height <= 0) continue;
        }
        // glClear ignores the viewport but obeys the scissor, so the clip is what confines a clear
        // to its own area.
        glScissor(clip.x, clip.y, clip.width, clip.height);
        if (command.kind == DrawCommand::Kind::Clear) {
            const Color& c = command.clear_color;
            glClearColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT);
            continue;
        }
        if (command.index_count == 0) continue;
        GLuint name = texture(command.texture);
        if (name != bound) {
            glBindTexture(GL_TEXTURE_2D, name);
            bound = name;
        }
        if (std::find(used.begin(), used.end(), command.texture) == used.end())
            used.push_back(command.texture);
        // The last argument is a byte offset into the bound index buffer, not a pointer:
        // first_index 6 becomes 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(command.index_count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(command.first_index * sizeof(std::uint32_t)));
        ++result.draw_calls;
    }
    glBindVertexArray(0);
    // Counts distinct textures among the commands that were drawn; clears, empty commands and
    // those outside the limit add nothing to either number.
    result.textures = static_cast<int>(used.size());
    return result;
}

// Reads from whichever framebuffer is bound for reading, and returns an empty Texture for an empty
// area.
Texture GlBackend::read_pixels(int x, int y, int width, int height) const {
    Texture out;
    if (width <= 0 || height <= 0) return out;
    // Read as RGBA, the format ES 3 guarantees for ordinary colour buffers; the alpha is dropped
    // while the rows are turned over.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    // GL reads rows from the bottom.
    for (int row = 0; row < height; ++row) {
        // With a height of 3, output row 0 takes GL row 2 and output row 2 takes GL row 0.
        const std::uint8_t* in =
            rgba.data() + static_cast<std::size_t>(height - 1 - row) * width * 4;
        std::uint8_t* o = out.rgb.data() + static_cast<std::size_t>(row) * width * 3;
        for (int i = 0; i < width; ++i) {
            o[3 * i + 0] = in[4 * i + 0];
            o[3 * i + 1] = in[4 * i + 1];
            o[3 * i + 2] = in[4 * i + 2];
        }
    }
    return out;
}

} // namespace platform::render
