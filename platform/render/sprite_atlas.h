#pragma once
// The sprites of the library painted into the atlas: each recipe once (again when it is
// replaced), plus the renderer's own pictures: a white block for plain rectangles, a soft dot
// for particles and the placeholder for names nobody registered (magenta and black, so a
// missing picture is seen at once, and named once on stderr).

#include <map>
#include <string>
#include <string_view>

#include "platform/render/atlas.h"
#include "platform/render/sprite_library.h"

namespace platform::render {

struct SpriteFrame {
    AtlasRegion region;
    // Texture coordinates of the region's corners (v up).
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    SpriteBorder border; // pixels
    float pixels_per_unit = 100;
    bool sliced() const { return !border.empty(); }
};

class SpriteAtlas {
public:
    explicit SpriteAtlas(AtlasPages& atlas);

    // Paints what the library added since the last call.
    void update(const SpriteLibrary& library);
    // The sprite of that name; the white block for an empty name, the placeholder for an
    // unknown one.
    const SpriteFrame& find(std::string_view name);
    const SpriteFrame& white() const { return m_white; }
    const SpriteFrame& dot() const { return m_dot; }
    const SpriteFrame& placeholder() const { return m_placeholder; }
    bool has(std::string_view name) const { return m_sprites.count(name) > 0; }

private:
    SpriteFrame paint(const SpriteRecipe& recipe, std::string_view name);

    AtlasPages& m_atlas;
    std::uint64_t m_library_revision = 0;
    std::uint64_t m_seen_revision = 0;
    std::map<std::string, SpriteFrame, std::less<>> m_sprites;
    std::map<std::string, bool, std::less<>> m_reported;
    SpriteFrame m_white, m_dot, m_placeholder;
};

} // namespace platform::render
