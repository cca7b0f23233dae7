/*
 * Turns sprite recipes into pixels in the atlas and keeps, by name, the frames that say where they
 * lie. The constructor paints three built-in pictures; update then paints the recipes that are new
 * or replaced since its last pass, and find looks the results up. Both use paint, which reserves a
 * region, runs the recipe on a temporary pixmap and copies the result over as bytes. A recipe
 * added to the library is not found here until update has run again.
 */
#include "sprite_atlas.h"

#include <algorithm>
#include <cstdio>

namespace platform::render {

namespace {

// Adding 0.5 before the cast cuts off the fraction rounds to the nearest byte: 0.5 gives 127.5 +
// 0.5 = 128.
std::uint8_t to_byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SpriteRecipe white_block() {
    return {4, 4, {}, 100, [](paint::Pixmap& p) {
                p.for_each([&](int x, int y, Vec2) { p.at(x, y) = {1, 1, 1, 1}; });
            }};
}

SpriteRecipe soft_dot() {
    return {32, 32, {}, 100, [](paint::Pixmap& p) {
                p.for_each([&](int x, int y, Vec2 point) {
                    float d = (point - p.centre()).length() / 16.0f;
                    float a = std::clamp(1 - d, 0.0f, 1.0f);
                    // Smooths the linear falloff so it flattens at the centre and the rim: 4
                    // pixels out, a is 0.75 and becomes 0.5625 * 1.5 = 0.84.
                    a = a * a * (3 - 2 * a);
                    p.at(x, y) = {a, a, a, a};
                });
            }};
}

SpriteRecipe checker() {
    return {32, 32, {}, 100, [](paint::Pixmap& p) {
                p.for_each([&](int x, int y, Vec2) {
                    bool magenta =
                        ((x / 8) + (y / 8)) % 2 == 0 || x < 2 || y < 2 || x > 29 || y > 29;
                    p.at(x, y) = magenta ? Color{1, 0, 1, 1} : Color{0, 0, 0, 1};
                });
            }};
}

} // namespace

SpriteAtlas::SpriteAtlas(AtlasPages& atlas) : m_atlas(atlas) {
    m_white = paint(white_block(), "(white)");
    // Sample the middle of the white block only, so filtering never reaches its edge.
    float du = 1.5f / AtlasPages::kPageSize;
    // Takes 1.5 pixels off each side, which leaves the middle pixel's width of the 4-pixel block.
    m_white.u0 += du;
    m_white.v0 += du;
    m_white.u1 -= du;
    m_white.v1 -= du;
    m_dot = paint(soft_dot(), "(particle)");
    m_placeholder = paint(checker(), "(placeholder)");
}

void SpriteAtlas::update(const SpriteLibrary& library) {
    if (library.revision() == m_library_revision) return;
    library.for_each(
        [&](const std::string& name, const SpriteRecipe& recipe, std::uint64_t revision) {
            // Needs both tests: with revision 3 seen, a recipe replaced at revision 4 is painted
            // again although its name is known.
            if (revision <= m_seen_revision && m_sprites.count(name)) return;
            // Assigning in a std::map keeps the node, so a reference find returned earlier stays
            // valid and shows the new frame.
            m_sprites.insert_or_assign(name, paint(recipe, name));
        });
    m_library_revision = m_seen_revision = library.revision();
}

const SpriteFrame& SpriteAtlas::find(std::string_view name) {
    if (name.empty()) return m_white;
    auto it = m_sprites.find(name);
    if (it != m_sprites.end()) return it->second;
    if (!m_reported.count(name)) {
        m_reported.emplace(std::string(name), true);
        std::fprintf(stderr, "tapline: no sprite \"%.*s\"; drawing a placeholder\n",
                     static_cast<int>(name.size()), name.data());
    }
    return m_placeholder;
}

SpriteFrame SpriteAtlas::paint(const SpriteRecipe& recipe, std::string_view name) {
    // Leaves room for padding on both sides of a page, and turns a size of zero or less into 1.
    int width = std::clamp(recipe.width, 1, AtlasPages::kPageSize - 2 * AtlasPages::kPadding);
    int height = std::clamp(recipe.height, 1, AtlasPages::kPageSize - 2 * AtlasPages::kPadding);
    auto region = m_atlas.allocate(width, height);
    if (!region) {
        std::fprintf(stderr, "tapline: no room in the atlas for the sprite \"%.*s\"\n",
                     static_cast<int>(name.size()), name.data());
        // update stores this under the sprite's name, so painting is not tried again until the
        // recipe is replaced.
        return m_placeholder;
    }
    paint::Pixmap pixmap(width, height);
    if (recipe.paint) recipe.paint(pixmap);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = m_atlas.pixels(*region, y);
        for (int x = 0; x < width; ++x) {
            const Color& c = pixmap.at(x, y);
            float a = std::clamp(c.a, 0.0f, 1.0f);
            // Colour is capped at alpha, which keeps the pixels valid as premultiplied colour: red
            // 1 with alpha 0.5 is stored as 128 and 128.
            out[4 * x + 0] = to_byte(std::min(c.r, a));
            out[4 * x + 1] = to_byte(std::min(c.g, a));
            out[4 * x + 2] = to_byte(std::min(c.b, a));
            out[4 * x + 3] = to_byte(a);
        }
    }
    m_atlas.mark_changed(*region);
    // A float, so that the divisions below are not integer ones.
    constexpr float page = AtlasPages::kPageSize;
    SpriteFrame frame;
    frame.region = *region;
    frame.u0 = static_cast<float>(region->x) / page;
    frame.v0 = static_cast<float>(region->y) / page;
    frame.u1 = static_cast<float>(region->x + width) / page;
    frame.v1 = static_cast<float>(region->y + height) / page;
    frame.border = recipe.border;
    frame.pixels_per_unit = recipe.pixels_per_unit > 0 ? recipe.pixels_per_unit : 100;
    return frame;
}

} // namespace platform::render
