#pragma once
// What of a window's picture needs drawing. The frame built from the scenes is compared with
// the one last drawn into the renderer's kept framebuffer (which keeps its picture between
// frames): an unchanged frame is not drawn, and a frame whose geometry stayed the same except
// for some triangles (a turning disc, a blinking label) is drawn only inside the rectangle
// those cover, before and after. Anything that moves, fades or appears changes the frame; a
// new size or texture pixels redraw it whole. The game's steps go on regardless.

#include <optional>

#include "platform/render/frame.h"
#include "platform/render/render_target.h"

namespace platform::render {

class ScreenChanges {
public:
    // The drawable pixels to draw `frame` into over the kept picture; none when it would show
    // what the kept picture shows. `screen`: the logical screen size the positions are in;
    // `textures_changed`: an atlas page or a picture is uploaded with this frame.
    std::optional<ClipRect> area_to_draw(const Frame& frame, const RenderTarget& target,
                                         Vec2 screen, bool textures_changed) const;
    // The frame is in the kept picture now.
    void drawn(const Frame& frame, const RenderTarget& target);
    // The kept picture was copied to the window and shown.
    void shown() { m_shown = true; }
    // The window lost its picture (exposed): the kept one is to be shown again.
    void window_lost_picture() { m_shown = false; }
    bool kept_picture_shown() const { return m_shown; }

private:
    Frame m_kept;
    RenderTarget m_kept_target;
    bool m_kept_valid = false;
    bool m_shown = false;
};

} // namespace platform::render
