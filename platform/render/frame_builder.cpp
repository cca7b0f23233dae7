/*
 * Turns the loaded scenes and the interface's draw list into one Frame. The build method sets the
 * mapping from logical screen to target, gathers cameras and world entries, sorts them, draws the
 * world once per camera and then puts the draw list on top. The drawing methods work out corners
 * in logical pixels and pass them to the writer, which exists only while a build runs, as do the
 * target and clip values they rely on. Sprites and glyphs come from atlas pages, and each method
 * sets the texture it needs before its quads.
 */
#include "frame_builder.h"

#include <algorithm>
#include <cmath>

#include "platform/motion/particle_effect.h"
#include "platform/sprite_renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"

namespace platform::render {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kPage = AtlasPages::kPageSize;

// How a control's state shows: a pressed one darker and a little smaller, a disabled one
// greyed and faded.
constexpr float kPressedShade = 0.72f;
constexpr float kPressedScale = 0.95f;

Color shade(Color c, InteractionState state) {
    switch (state) {
    case InteractionState::Normal:
        return c;
    case InteractionState::Pressed:
        return {c.r * kPressedShade, c.g * kPressedShade, c.b * kPressedShade, c.a};
    case InteractionState::Disabled: {
        // Each channel goes halfway to the average and is then darkened: opaque red (1, 0, 0)
        // becomes (0.4, 0.1, 0.1) at alpha 0.7.
        float grey = (c.r + c.g + c.b) / 3;
        auto dim = [grey](float v) { return (v + grey) * 0.5f * 0.6f; };
        return {dim(c.r), dim(c.g), dim(c.b), c.a * 0.7f};
    }
    }
    return c;
}

// Half of the lost size goes to each side: 200 by 40 at the origin, scaled by 0.95, becomes 190 by
// 38 at (5, 1).
Rect scaled_about_centre(Rect r, float s) {
    float w = r.width * s, h = r.height * s;
    return {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
}

// The four corners of a quad from its origin and axes.
struct Quad {
    // The axes need not have length 1: draw_sprite passes axes that carry the camera's scale, and
    // `at` then takes world lengths.
    Vec2 origin, x_axis, y_axis;
    Vec2 at(float x, float y) const { return origin + x_axis * x + y_axis * y; }
};

// A rectangle rotated about its centre, as origin and axes.
Quad rotated(Rect r, float degrees) {
    Vec2 x_axis = rotate({1, 0}, degrees), y_axis = rotate({0, 1}, degrees);
    Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    // Going back half the size along each turned axis keeps the centre fixed; at 0 degrees the
    // origin is simply the rectangle's corner.
    return {centre - x_axis * (r.width / 2) - y_axis * (r.height / 2), x_axis, y_axis};
}

} // namespace

ClipRect FrameBuilder::to_drawable(Rect r) const {
    const Rect& v = m_target.viewport;
    float x0 = v.x + r.x * m_to_target.x, y0 = v.y + r.y * m_to_target.y;
    float x1 = v.x + (r.x + r.width) * m_to_target.x, y1 = v.y + (r.y + r.height) * m_to_target.y;
    // Rounded outwards, so that pixels covered in part are kept: edges at 10.3 and 20.2 give x =
    // 10 and a width of 11. The intersection then keeps the clip within the viewport.
    ClipRect clip{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
    clip.width = static_cast<int>(std::ceil(x1)) - clip.x;
    clip.height = static_cast<int>(std::ceil(y1)) - clip.y;
    return intersect(clip, m_screen_clip);
}

void FrameBuilder::build(Engine& engine, const RenderTarget& target, Frame& frame) {
    frame.clear();
    // The writer refers to `frame`, so it is made anew for each build and dropped at the end.
    m_writer.emplace(frame);
    m_target = target;
    ScreenSize screen = engine.device().screen_size();
    // At least 1 each way, because the next step divides by the size.
    m_screen = {static_cast<float>(std::max(1, screen.width)),
                static_cast<float>(std::max(1, screen.height))};
    m_to_target = {target.viewport.width / m_screen.x, target.viewport.height / m_screen.y};
    m_screen_clip = {static_cast<int>(std::lround(target.viewport.x)),
                     static_cast<int>(std::lround(target.viewport.y)),
                     static_cast<int>(std::lround(target.viewport.width)),
                     static_cast<int>(std::lround(target.viewport.height))};
    // A viewport reaching past the target is cut here, and to_drawable passes that limit on to the
    // other clips.
    m_screen_clip = intersect(m_screen_clip, {0, 0, target.width, target.height});

    // The bars around the logical screen, and the screen itself where no camera clears it.
    m_writer->clear({0, 0, target.width, target.height}, {0, 0, 0, 1});

    // Both lists hold raw pointers into the scenes, so they are emptied before each gathering and
    // not relied on from one frame to the next.
    m_cameras.clear();
    m_world.clear();
    engine.for_each_loaded_scene([&](const Scene& scene) {
        for (const auto& root : scene.roots())
            gather(*root);
    });
    // Higher depths are drawn later and so on top. The stable sort keeps cameras of equal depth in
    // the order they were gathered.
    std::stable_sort(m_cameras.begin(), m_cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    // Far first: the cameras look along +z.
    std::stable_sort(m_world.begin(), m_world.end(),
                     [](const WorldEntry& a, const WorldEntry& b) { return a.z > b.z; });
    for (const Camera* camera : m_cameras)
        draw_camera(*camera);

    // This comes after the cameras, so these items cover the world, in the order of the list.
    collect_draw_list(engine, m_items);
    for (const DrawItem& item : m_items)
        draw_item(item);
    m_writer.reset();
}

void FrameBuilder::gather(Object& object) {
    // Leaving here skips the children too, so an inactive object hides its whole subtree. The same
    // goes for an enabled canvas below.
    if (!object.active_in_hierarchy()) return;
    // Canvases are drawn from the draw list.
    if (auto* canvas = object.get_component<Canvas>(); canvas && canvas->is_active_and_enabled())
        return;
    for (const auto& component : object.components()) {
        if (!component->is_active_and_enabled()) continue;
        Component* c = component.get();
        if (auto* camera = dynamic_cast<Camera*>(c)) {
            if (camera->space == CameraSpace::World) m_cameras.push_back(camera);
            continue;
        }
        // One of the three pointers is set before the entry is kept, and draw_camera picks the
        // drawing method by it. An effect without live particles is not entered at all.
        WorldEntry entry{&object, nullptr, nullptr, nullptr, 0, object.layer()};
        if (auto* sprite = dynamic_cast<SpriteRenderer*>(c))
            entry.sprite = sprite;
        else if (auto* label = dynamic_cast<TextMesh*>(c))
            entry.label = label;
        else if (auto* effect = dynamic_cast<ParticleEffect*>(c);
                 effect && effect->particle_count())
            entry.particles = effect;
        else
            continue;
        // The object's own depth stands for all it draws, so the particles of an effect are not
        // sorted one by one.
        entry.z = object.position().z;
        m_world.push_back(entry);
    }
    // Parents are entered before their children. With the stable sort in `build`, a child at the
    // same z is therefore drawn over its parent.
    for (std::size_t i = 0; i < object.child_count(); ++i)
        gather(object.child(i));
}

void FrameBuilder::draw_camera(const Camera& camera) {
    // The camera's viewport is in fractions of the screen: x = 0.5 on a screen 800 wide starts at
    // 400.
    Rect area{camera.viewport.x * m_screen.x, camera.viewport.y * m_screen.y,
              camera.viewport.width * m_screen.x, camera.viewport.height * m_screen.y};
    ClipRect clip = to_drawable(area);
    if (clip.width <= 0 || clip.height <= 0) return;
    if (camera.clear == CameraClear::SolidColor) m_writer->clear(clip, camera.background);
    m_writer->set_clip(clip);
    // Orthographic: depth changes nothing on screen.
    Vec3 a = camera.world_to_screen({0, 0, 0});
    // Two points are enough for scale and offset. If (0, 0) lands on (400, 300) and (1, 1) on
    // (450, 350), a world unit is 50 pixels and the offset is (400, 300).
    Vec3 b = camera.world_to_screen({1, 1, 0});
    View view{{b.x - a.x, b.y - a.y}, {a.x, a.y}};
    for (const WorldEntry& entry : m_world) {
        // The gathered list serves all cameras, so the layers are filtered here and not in
        // `gather`.
        if (!camera.draws_layer(entry.layer)) continue;
        if (entry.sprite)
            draw_sprite(view, entry);
        else if (entry.label)
            draw_label(view, entry);
        else if (entry.particles)
            draw_particles(*entry.particles, view, view.scale.y, 1);
    }
}

void FrameBuilder::sprite_quad(const SpriteFrame& frame, Vec2 origin, Vec2 x_axis, Vec2 y_axis,
                               Vec2 size, float border_scale, std::uint32_t color) {
    m_writer->set_texture(static_cast<TextureId>(frame.region.page));
    Quad q{origin, x_axis, y_axis};
    if (!frame.sliced()) {
        m_writer->quad({q.at(0, 0), q.at(size.x, 0), q.at(size.x, size.y), q.at(0, size.y)},
                       {{frame.u0, frame.v0},
                        {frame.u1, frame.v0},
                        {frame.u1, frame.v1},
                        {frame.u0, frame.v1}},
                       color);
        return;
    }
    // Nine cells: the corners keep the border's size (shrunk together when the quad is
    // smaller than its borders), the edges and the middle stretch.
    const SpriteBorder& b = frame.border;
    float left = b.left * border_scale, right = b.right * border_scale;
    float bottom = b.bottom * border_scale, top = b.top * border_scale;
    // With borders of 30 and 30 on a width of 40, k is 2/3: both become 20 and the middle column
    // vanishes.
    if (left + right > size.x && left + right > 0) {
        float k = size.x / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > size.y && bottom + top > 0) {
        float k = size.y / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const float xs[4] = {0, left, size.x - right, size.x};
    const float ys[4] = {0, bottom, size.y - top, size.y};
    // The texture cuts use the unscaled border in page pixels, while the positions above use the
    // scaled one. That is how a corner can change size and still show the same part of the
    // picture.
    const float us[4] = {frame.u0, frame.u0 + b.left / kPage, frame.u1 - b.right / kPage, frame.u1};
    const float vs[4] = {frame.v0, frame.v0 + b.bottom / kPage, frame.v1 - b.top / kPage, frame.v1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Cells without area are left out, such as those of a missing border or a middle
            // squeezed to nothing.
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            m_writer->quad(
                {q.at(xs[i], ys[j]), q.at(xs[i + 1], ys[j]), q.at(xs[i + 1], ys[j + 1]),
                 q.at(xs[i], ys[j + 1])},
                {{us[i], vs[j]}, {us[i + 1], vs[j]}, {us[i + 1], vs[j + 1]}, {us[i], vs[j + 1]}},
                color);
        }
}

void FrameBuilder::draw_sprite(const View& view, const WorldEntry& entry) {
    const SpriteRenderer& sprite = *entry.sprite;
    if (sprite.color.a <= 0) return;
    const Object& object = *entry.object;
    Vec3 scale = object.lossy_scale();
    float degrees = object.rotation();
    // May be negative under a mirrored scale; the sign is needed until the origin is settled.
    Vec2 size{sprite.size.x * scale.x, sprite.size.y * scale.y};
    if (size.x == 0 || size.y == 0) return;
    // In world units, then on screen.
    Vec2 x_axis = rotate({1, 0}, degrees), y_axis = rotate({0, 1}, degrees);
    Vec2 position = object.position().xy();
    Vec2 origin =
        position - x_axis * (sprite.pivot.x * size.x) - y_axis * (sprite.pivot.y * size.y);
    // The camera's scale goes into the axes, so the size and the border handed to sprite_quad stay
    // in world units.
    Vec2 sx = x_axis * view.scale.x, sy = y_axis * view.scale.y;
    Vec2 screen_origin = view(origin);
    // A negative size is drawn from the other corner (not mirrored).
    if (size.x < 0) screen_origin = screen_origin + sx * size.x;
    // With a height of -2 and a pivot of 0.5 the origin lies 1 above the position; this step moves
    // it to 1 below, and the quad is then drawn upwards with height 2.
    if (size.y < 0) screen_origin = screen_origin + sy * size.y;
    const SpriteFrame& frame = m_sprites.find(sprite.sprite);
    // World units per sprite pixel: the border scales with the object.
    float border_scale = std::abs(scale.y) / frame.pixels_per_unit;
    sprite_quad(frame, screen_origin, sx, sy, {std::abs(size.x), std::abs(size.y)}, border_scale,
                pack_color(sprite.color));
}

void FrameBuilder::draw_label(const View& view, const WorldEntry& entry) {
    const TextMesh& mesh = *entry.label;
    if (mesh.color().a <= 0 || mesh.text().empty()) return;
    const Object& object = *entry.object;
    Vec3 scale = object.lossy_scale();
    // The height of an em in screen pixels: font size 20, character size 0.1, scale 1 and 10
    // pixels per world unit give 20.
    float em =
        static_cast<float>(mesh.font_size()) * mesh.character_size() * scale.y * view.scale.y;
    if (em <= 0) return;
    m_glyphs.layout(mesh.text(), em, {0, 0}, mesh.anchor(), 0, m_placed);
    Vec2 anchor = view(object.position());
    float degrees = object.rotation();
    Vec2 x_axis = rotate({1, 0}, degrees), y_axis = rotate({0, 1}, degrees);
    std::uint32_t color = pack_color(mesh.color());
    for (const GlyphCache::Placed& g : m_placed) {
        // Glyphs of one text may lie on different pages. Setting the same page again costs
        // nothing, as a draw is split only on a change.
        m_writer->set_texture(static_cast<TextureId>(g.region.page));
        // The placed quads are offsets from the label's position, so turning both the offset and
        // the axes rotates the text as a whole about that point.
        Quad q{anchor + x_axis * g.quad.x + y_axis * g.quad.y, x_axis, y_axis};
        float u0 = g.region.x / kPage, v0 = g.region.y / kPage;
        float u1 = (g.region.x + g.region.width) / kPage,
              v1 = (g.region.y + g.region.height) / kPage;
        m_writer->quad({q.at(0, 0), q.at(g.quad.width, 0), q.at(g.quad.width, g.quad.height),
                        q.at(0, g.quad.height)},
                       {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, color, Shading::Distance);
    }
}

void FrameBuilder::draw_particles(const ParticleEffect& effect, const View& view, float size_scale,
                                  float alpha) {
    const SpriteFrame& dot = m_sprites.dot();
    m_writer->set_texture(static_cast<TextureId>(dot.region.page));
    for (const Particle& p : effect.particles()) {
        // A lifetime of 0 counts as used up, which avoids the division and leads to a fade of 0,
        // so the particle is skipped.
        float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        float fade = (1 - t) * alpha;
        if (fade <= 0) continue;
        // The soft dot's light reaches about two thirds of its quad: draw it larger than the
        // particle so the particle's size is what shows.
        float half = p.size * size_scale * (1 - 0.4f * t) * 0.8f;
        Vec2 c = view(p.position);
        Color color = p.color;
        // The fade goes into the alpha, which pack_light multiplies into the colours before it
        // clears the alpha byte.
        color.a *= fade;
        m_writer->quad({{c.x - half, c.y - half},
                        {c.x + half, c.y - half},
                        {c.x + half, c.y + half},
                        {c.x - half, c.y + half}},
                       {{dot.u0, dot.v0}, {dot.u1, dot.v0}, {dot.u1, dot.v1}, {dot.u0, dot.v1}},
                       pack_light(color));
    }
}

void FrameBuilder::draw_item(const DrawItem& item) {
    // An item without its own clip still gets the viewport's, so nothing is drawn into the bars.
    ClipRect clip = item.clipped ? to_drawable(item.clip) : m_screen_clip;
    if (clip.width <= 0 || clip.height <= 0) return;
    m_writer->set_clip(clip);
    Color color = shade(item.color, item.interaction);
    Rect rect = item.interaction == InteractionState::Pressed
                    ? scaled_about_centre(item.rect, kPressedScale)
                    : item.rect;
    switch (item.kind) {
    case DrawKind::Image:
        draw_image(item, color, rect);
        break;
    case DrawKind::Text:
        draw_text(item, color, rect);
        break;
    case DrawKind::Particles:
        // Below a canvas, world units are screen pixels.
        if (item.particles)
            draw_particles(*item.particles, View{{1, 1}, {0, 0}}, item.pixel_scale, color.a);
        break;
    }
}

void FrameBuilder::draw_image(const DrawItem& item, Color color, Rect rect) {
    if (rect.width <= 0 || rect.height <= 0) return;
    std::uint32_t packed = pack_color(color);
    Quad q = rotated(rect, item.rotation);
    // A picture set at run time wins over the sprite. The cast gives null for other graphics, and
    // a texture of zero width falls through to the sprite as well.
    const auto* image = dynamic_cast<const Image*>(item.graphic);
    if (image && image->texture() && image->texture()->width > 0) {
        // Rows from the top: the first row is the picture's top edge.
        m_writer->set_texture(m_pictures.use(image->texture()));
        m_writer->quad(
            {q.at(0, 0), q.at(rect.width, 0), q.at(rect.width, rect.height), q.at(0, rect.height)},
            {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, packed);
        return;
    }
    const SpriteFrame& frame = m_sprites.find(item.sprite);
    // A full sprite goes this way even when it has a fill method, and so keeps its sliced borders;
    // a partial fill below stretches the whole frame without them.
    if (item.image_type == ImageType::Simple || item.fill_amount >= 1) {
        // Border pixels of a 100-per-unit sprite are canvas units.
        float border_scale = item.pixel_scale * 100 / frame.pixels_per_unit;
        sprite_quad(frame, q.origin, q.x_axis, q.y_axis, {rect.width, rect.height}, border_scale,
                    packed);
        return;
    }
    float amount = std::clamp(item.fill_amount, 0.0f, 1.0f);
    if (amount <= 0) return;
    m_writer->set_texture(static_cast<TextureId>(frame.region.page));
    // `point` and `uv` take the same fractions of the rectangle, so a partial fill crops the
    // picture instead of squeezing it.
    auto point = [&](float s, float t) { return q.at(s * rect.width, t * rect.height); };
    auto uv = [&](float s, float t) {
        return Vec2{frame.u0 + (frame.u1 - frame.u0) * s, frame.v0 + (frame.v1 - frame.v0) * t};
    };
    switch (item.fill_method) {
    case FillMethod::Horizontal:
        m_writer->quad({point(0, 0), point(amount, 0), point(amount, 1), point(0, 1)},
                       {uv(0, 0), uv(amount, 0), uv(amount, 1), uv(0, 1)}, packed);
        break;
    case FillMethod::Vertical:
        m_writer->quad({point(0, 0), point(1, 0), point(1, amount), point(0, amount)},
                       {uv(0, 0), uv(1, 0), uv(1, amount), uv(0, amount)}, packed);
        break;
    case FillMethod::Radial360: {
        // A fan from the centre, clockwise from the top, through the corners it passes.
        Vec2 st[8];
        int n = 0;
        st[n++] = {0.5f, 0.5f};
        st[n++] = {0.5f, 1};
        const Vec2 corners[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
        float end = amount * 2 * kPi;
        // The corners lie at 45, 135, 225 and 315 degrees. For an amount of 0.5 the end is at 180,
        // so the first two are added, and the fan closes at the middle of the bottom edge.
        for (int k = 0; k < 4; ++k)
            if (kPi / 4 + static_cast<float>(k) * kPi / 2 < end) st[n++] = corners[k];
        Vec2 d{std::sin(end), std::cos(end)};
        // Stretches the direction until its larger part is 0.5, which puts the end on the edge of
        // the unit square. That part is at least about 0.7 beforehand, so the division holds for
        // every angle.
        float reach = 0.5f / std::max(std::abs(d.x), std::abs(d.y));
        st[n++] = {0.5f + d.x * reach, 0.5f + d.y * reach};
        Vec2 points[8], uvs[8];
        for (int k = 0; k < n; ++k) {
            points[k] = point(st[k].x, st[k].y);
            uvs[k] = uv(st[k].x, st[k].y);
        }
        m_writer->fan(points, uvs, n, packed);
        break;
    }
    }
}

void FrameBuilder::draw_text(const DrawItem& item, Color color, Rect rect) {
    if (item.text.empty()) return;
    // Recovers the shrinking that draw_item applied to a pressed control (0.95, otherwise 1), so
    // the letters shrink with their box. The lower bound avoids a division by zero.
    float scale = rect.width / std::max(item.rect.width, 1e-6f);
    float em = static_cast<float>(item.font_size) * item.pixel_scale * scale;
    if (em <= 0) return;
    m_glyphs.layout(item.text, em, {rect.width, rect.height}, item.alignment, rect.width, m_placed);
    // The glyph quads are measured from the box's corner, so taking them through its axes turns
    // the text about the centre of the rectangle.
    Quad box = rotated(rect, item.rotation);
    std::uint32_t packed = pack_color(color);
    for (const GlyphCache::Placed& g : m_placed) {
        m_writer->set_texture(static_cast<TextureId>(g.region.page));
        float u0 = g.region.x / kPage, v0 = g.region.y / kPage;
        float u1 = (g.region.x + g.region.width) / kPage,
              v1 = (g.region.y + g.region.height) / kPage;
        Rect r = g.quad;
        m_writer->quad({box.at(r.x, r.y), box.at(r.x + r.width, r.y),
                        box.at(r.x + r.width, r.y + r.height), box.at(r.x, r.y + r.height)},
                       {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, packed, Shading::Distance);
    }
}

} // namespace platform::render
