#pragma once
// An OpenGL ES 3 context without a window, drawing into a framebuffer of its own: for tests,
// benchmarks and the render preview tool on machines without a display. EGL on Mesa's
// surfaceless platform (llvmpipe), else EGL's default display. Desktop only.

#include <memory>

#include "platform/render/render_target.h"
#include "platform/result.h"

namespace platform {

class OffscreenContext {
public:
    // Makes the context current with a `width` x `height` framebuffer bound; fails with a
    // message naming what is missing.
    static Result<std::unique_ptr<OffscreenContext>> create(int width, int height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // A new size for the framebuffer (its contents are lost).
    void resize(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The whole framebuffer as the target.
    RenderTarget target() const;
    // Waits until the GPU has done everything sent so far.
    void finish();

private:
    OffscreenContext() = default;
    struct Egl;
    std::unique_ptr<Egl> m_egl;
    unsigned m_framebuffer = 0, m_color = 0;
    int m_width = 0, m_height = 0;
};

} // namespace platform
