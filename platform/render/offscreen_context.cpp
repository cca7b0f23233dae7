// Supports Mesa's EGL (surfaceless platform, or the default display with a configless context)
// and an RGBA8 renderbuffer as the drawable. Leaves out: depth, stencil, multisampling.
#include "offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <string>

namespace platform {

// The EGL handles stay out of the header, so its users need no EGL headers. Both start at EGL's
// "none" values, from which the destructor tells how far create() got.
struct OffscreenContext::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {

constexpr const char* kMissing = " (Mesa's EGL and llvmpipe: Debian packages libegl1, libgles2 "
                                 "and libgl1-mesa-dri)";

// eglGetError() reports on the latest EGL call of this thread and resets the code, so call this
// straight after the failure, before any other EGL call.
std::string egl_error(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", eglGetError());
    return std::string("offscreen OpenGL ES: ") + what + " failed (EGL error " + code + ")" +
           kMissing;
}

// Returns a display that is already initialized, or EGL_NO_DISPLAY. The extension function is
// looked up at run time and may be null; a surfaceless display that does not initialize also leads
// on to the default display.
EGLDisplay open_display() {
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_platform_display) {
        EGLDisplay display =
            get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    return EGL_NO_DISPLAY;
}

} // namespace

Result<std::unique_ptr<OffscreenContext>> OffscreenContext::create(int width, int height) {
    // Owned from the start, so each early return below runs the destructor, which frees just what
    // exists by then.
    std::unique_ptr<OffscreenContext> context(new OffscreenContext());
    context->m_egl = std::make_unique<Egl>();
    Egl& egl = *context->m_egl;
    egl.display = open_display();
    if (egl.display == EGL_NO_DISPLAY) return Error{egl_error("opening a display")};
    // eglCreateContext() makes a context for the API bound to the thread, so this has to come
    // first.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return Error{egl_error("choosing OpenGL ES")};
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The result is not checked: when the call fails or nothing matches, `count` stays 0 and the
    // context is created without a config.
    eglChooseConfig(egl.display, attributes, &config, 1, &count);
    const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    egl.context = eglCreateContext(egl.display, count > 0 ? config : EGL_NO_CONFIG_KHR,
                                   EGL_NO_CONTEXT, version);
    if (egl.context == EGL_NO_CONTEXT) return Error{egl_error("creating an OpenGL ES 3.0 context")};
    if (!eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl.context))
        return Error{egl_error("making the context current without a surface")};
    glGenFramebuffers(1, &context->m_framebuffer);
    glGenRenderbuffers(1, &context->m_color);
    // Gives the renderbuffer its storage and leaves the framebuffer bound, which the completeness
    // check below relies on.
    context->resize(width, height);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return Error{"offscreen OpenGL ES: the framebuffer is incomplete (Mesa's llvmpipe: the "
                     "Debian package libgl1-mesa-dri)"};
    return context;
}

OffscreenContext::~OffscreenContext() {
    if (!m_egl) return;
    if (m_egl->context != EGL_NO_CONTEXT) {
        // GL deletes act on the current context, so they come before it is unbound and destroyed.
        if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
        if (m_color) glDeleteRenderbuffers(1, &m_color);
        eglMakeCurrent(m_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_egl->display, m_egl->context);
    }
    if (m_egl->display != EGL_NO_DISPLAY) eglTerminate(m_egl->display);
}

// Needs the context current. The storage is replaced under the same renderbuffer name, and the
// framebuffer is left bound for the drawing that follows.
void OffscreenContext::resize(int width, int height) {
    m_width = width;
    m_height = height;
    glBindRenderbuffer(GL_RENDERBUFFER, m_color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
}

RenderTarget OffscreenContext::target() const {
    return {m_width, m_height, {0, 0, static_cast<float>(m_width), static_cast<float>(m_height)}};
}

void OffscreenContext::finish() {
    glFinish();
}

} // namespace platform
