#pragma once
// What to draw this frame, collected from the loaded scenes so that a renderer needs nothing
// else: canvases in ascending sort order (ties in scene order), and inside each canvas its
// elements parent first, children in order. Colours carry the CanvasGroups' alpha; elements
// that come out fully transparent are left out. Particle effects below a canvas are items too
// (their particles in screen pixels), so they show in the canvas's order.

#include <string_view>
#include <vector>

#include "graphics.h"

namespace platform {

class Engine;
class Scene;
class ParticleEffect;

enum class DrawKind { Image, Text, Particles };

// The state of the button or toggle an element belongs to (the nearest one at or above it), so
// a renderer can show a press: Pressed while a press on it may still become a click, Disabled
// while the control itself is not interactable.
enum class InteractionState { Normal, Pressed, Disabled };

struct DrawItem {
    DrawKind kind = DrawKind::Image;
    // Screen pixels, origin at the bottom left, before rotation.
    Rect rect;
    // Degrees counter-clockwise about the rect's centre.
    float rotation = 0;
    Color color;
    // Screen pixels per canvas unit at the element (font sizes are in canvas units).
    float pixel_scale = 1;
    // Drawing is clipped to `clip` when `clipped` (a RectMask above).
    bool clipped = false;
    Rect clip;
    int sort_order = 0;
    InteractionState interaction = InteractionState::Normal;
    // Images.
    std::string_view sprite;
    const Texture* texture = nullptr; // drawn instead of the sprite when set
    ImageType image_type = ImageType::Simple;
    FillMethod fill_method = FillMethod::Horizontal;
    float fill_amount = 1;
    // Texts.
    std::string_view text;
    std::string_view font;
    int font_size = 0;
    TextAlignment alignment = TextAlignment::UpperLeft;
    // Particles: the effect; `color.a` carries the groups' alpha.
    const ParticleEffect* particles = nullptr;
    // The element, for anything else a renderer wants to read (null for particles).
    const Graphic* graphic = nullptr;
};

// A world-space label; a world camera projects it.
struct WorldLabel {
    Vec3 position;
    float rotation = 0;
    Vec3 scale;
    const TextMesh* mesh = nullptr;
};

// Replaces `out` with the draw list of the loaded scenes (the active and the persistent one).
void collect_draw_list(Engine& engine, std::vector<DrawItem>& out);
// The same for one scene.
void collect_draw_list(Scene& scene, std::vector<DrawItem>& out);
// Replaces `out` with the active text meshes of the loaded scenes, in scene order.
void collect_world_labels(Engine& engine, std::vector<WorldLabel>& out);

} // namespace platform
