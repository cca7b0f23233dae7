/*
 * Flattens the canvases into a list of draw items in painting order. The root canvases are
 * gathered and sorted, then a depth-first walk appends items, handing alpha, clip rectangle and
 * nearest button or toggle down the tree by value. The press in progress is read from the
 * EventSystem once per collection, so the whole list agrees on what is pressed. Items hold raw
 * pointers and string views into live components, so a list must be used before those components
 * change or go away. World labels take a separate, unsorted walk.
 */
#include "draw_list.h"

#include <algorithm>

#include "canvas.h"
#include "controls.h"
#include "event_system.h"
#include "platform/engine.h"
#include "platform/motion/particle_effect.h"
#include "rect_transform.h"

namespace platform {

namespace {

// Rectangles that don't overlap give zero size, not a negative one: spans 0..100 and 150..200 give
// x0 = 150, x1 = 100, and the width -50 is raised to 0.
Rect intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width),
          y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

struct Walk {
    std::vector<DrawItem>& out;
    int sort_order;
    // The object a press is on now, if it may still click.
    const Object* pressed;
};

// Sliders don't count here, so they leave the state inherited from above in place. Testing
// enabled() is enough because walk_element has already turned back at inactive objects.
const Selectable* own_control(const Object& object) {
    for (const auto& component : object.components())
        if (auto* control = dynamic_cast<const Selectable*>(component.get());
            control && control->enabled() &&
            (dynamic_cast<const Button*>(control) || dynamic_cast<const Toggle*>(control)))
            return control;
    return nullptr;
}

InteractionState state_of(const Walk& walk, const Selectable* control) {
    if (!control) return InteractionState::Normal;
    // Disabled wins over Pressed. This reads the control's own flag, so a CanvasGroup that blocks
    // input doesn't change the state.
    if (!control->interactable()) return InteractionState::Disabled;
    if (walk.pressed == &control->object()) return InteractionState::Pressed;
    return InteractionState::Normal;
}

void add_graphic(Walk& walk, const Graphic& graphic, const RectTransform& rt, float alpha,
                 bool clipped, Rect clip, InteractionState interaction) {
    Color color = graphic.color();
    color.a *= alpha;
    if (color.a <= 0) return;
    const Object& object = graphic.object();
    Rect local = rt.rect();
    Vec3 scale = object.lossy_scale();
    // The centre goes through the full transform but the size is merely scaled, because the item's
    // rectangle is the unrotated one. A local width of 100 at scale 2 around a centre at x = 500
    // gives x = 400 and width 200.
    Vec2 center =
        object.transform_point({local.x + local.width / 2, local.y + local.height / 2}).xy();
    float width = local.width * scale.x, height = local.height * scale.y;
    DrawItem item;
    item.rect = {center.x - width / 2, center.y - height / 2, width, height};
    item.rotation = object.rotation();
    item.color = color;
    item.pixel_scale = scale.y;
    item.clipped = clipped;
    item.clip = clip;
    item.sort_order = walk.sort_order;
    item.interaction = interaction;
    item.graphic = &graphic;
    if (auto* image = dynamic_cast<const Image*>(&graphic)) {
        item.kind = DrawKind::Image;
        item.sprite = image->sprite();
        item.texture = image->texture().get();
        item.image_type = image->type();
        item.fill_method = image->fill_method();
        item.fill_amount = image->fill_amount();
    } else if (auto* text = dynamic_cast<const Text*>(&graphic)) {
        item.kind = DrawKind::Text;
        item.text = text->text();
        item.font = text->font();
        item.font_size = text->font_size();
        item.alignment = text->alignment();
    } else {
        // A graphic that is neither image nor text adds no item.
        return;
    }
    walk.out.push_back(item);
}

// Alpha, clip and control are copies, so what an object changes reaches its descendants but not
// its siblings.
void walk_element(Walk& walk, Object& object, float alpha, bool clipped, Rect clip,
                  const Selectable* control) {
    if (!object.active_in_hierarchy()) return;
    if (const Selectable* own = own_control(object)) control = own;
    InteractionState interaction = state_of(walk, control);
    auto* rt = object.get_component<RectTransform>();
    // Groups are applied before the object's own graphics are added, so they fade those as well.
    // Nested groups multiply: 0.5 inside 0.5 gives 0.25.
    for (const auto& component : object.components())
        if (auto* group = dynamic_cast<CanvasGroup*>(component.get());
            group && group->is_active_and_enabled())
            alpha *= group->alpha();
    for (const auto& component : object.components())
        if (auto* mask = dynamic_cast<RectMask*>(component.get());
            mask && mask->is_active_and_enabled() && rt) {
            Rect area = rt->screen_rect();
            // The first mask supplies the whole area, since `clip` means nothing until `clipped`
            // is set; intersecting with the empty starting rectangle would hide everything below.
            clip = clipped ? intersect(clip, area) : area;
            clipped = true;
        }
    if (rt)
        for (const auto& component : object.components())
            if (auto* graphic = dynamic_cast<Graphic*>(component.get());
                graphic && graphic->is_active_and_enabled())
                add_graphic(walk, *graphic, *rt, alpha, clipped, clip, interaction);
    // Particles need no RectTransform. They come after the object's own graphics and before its
    // children, and their rectangle and interaction keep the defaults.
    for (const auto& component : object.components())
        if (auto* effect = dynamic_cast<ParticleEffect*>(component.get());
            effect && effect->is_active_and_enabled() && effect->particle_count() > 0 &&
            alpha > 0) {
            DrawItem item;
            item.kind = DrawKind::Particles;
            item.color = {1, 1, 1, alpha};
            item.pixel_scale = object.lossy_scale().y;
            item.clipped = clipped;
            item.clip = clip;
            item.sort_order = walk.sort_order;
            item.particles = effect;
            walk.out.push_back(item);
        }
    for (std::size_t i = 0; i < object.child_count(); ++i)
        walk_element(walk, object.child(i), alpha, clipped, clip, control);
}

// The object of the press in progress while it may still click.
const Object* pressed_object(Engine& engine) {
    EventSystem& events = engine.module<EventSystem>();
    if (!events.pointer_pressed() || !events.pointer().eligible_for_click) return nullptr;
    return events.pointer().press_target.get();
}

void collect(std::vector<Canvas*>& canvases, const Object* pressed, std::vector<DrawItem>& out) {
    sort_by_drawing_order(canvases);
    for (Canvas* canvas : canvases) {
        canvas->refresh();
        Walk walk{out, canvas->sort_order(), pressed};
        // Groups above the canvas fade it too.
        Object& root = canvas->object();
        // Starts at the parent because walk_element multiplies in the root's own groups; counting
        // a 0.5 group on the root here too would give 0.25.
        float alpha = root.parent() ? group_alpha(*root.parent()) : 1.0f;
        walk_element(walk, root, alpha, false, {}, nullptr);
    }
}

void find_labels(Object& object, std::vector<WorldLabel>& out) {
    if (!object.active_in_hierarchy()) return;
    for (const auto& component : object.components())
        if (auto* mesh = dynamic_cast<TextMesh*>(component.get());
            mesh && mesh->is_active_and_enabled())
            out.push_back({object.position(), object.rotation(), object.lossy_scale(), mesh});
    for (std::size_t i = 0; i < object.child_count(); ++i)
        find_labels(object.child(i), out);
}

} // namespace

void collect_draw_list(Engine& engine, std::vector<DrawItem>& out) {
    out.clear();
    std::vector<Canvas*> canvases;
    // Canvases of the loaded scenes go into one vector before sorting, so sort order ranks them
    // across scenes.
    engine.for_each_loaded_scene([&](const Scene& scene) {
        for (const auto& root : scene.roots())
            find_root_canvases(*root, canvases);
    });
    collect(canvases, pressed_object(engine), out);
}

void collect_draw_list(Scene& scene, std::vector<DrawItem>& out) {
    out.clear();
    std::vector<Canvas*> canvases;
    for (const auto& root : scene.roots())
        find_root_canvases(*root, canvases);
    // The engine is reached through a root object; a scene without roots has no canvases to draw
    // either. A press in another scene matches no object here.
    const Object* pressed =
        scene.roots().empty() ? nullptr : pressed_object(scene.roots()[0]->engine());
    collect(canvases, pressed, out);
}

void collect_world_labels(Engine& engine, std::vector<WorldLabel>& out) {
    out.clear();
    engine.for_each_loaded_scene([&](const Scene& scene) {
        for (const auto& root : scene.roots())
            find_labels(*root, out);
    });
}

} // namespace platform
