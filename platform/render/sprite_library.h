#pragma once
// The sprites a game draws, by name: each is a recipe that paints the picture in code. The
// game registers its own art at start-up; the renderer paints every recipe once into its atlas
// (headless runs never paint anything). A name the library does not know draws as a visible
// placeholder.
//
// Sizes: a sprite has `pixels_per_unit` pixels per world unit (a world sprite's border in world
// units is its border in pixels / pixels_per_unit); on a canvas one pixel of a 100 pixels per
// unit sprite is one canvas unit, as in the usual phone engines. A sprite with a border is
// drawn nine-sliced wherever it is drawn whole: the corners keep their size, the edges and the
// middle stretch.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/render/paint.h"

namespace platform {

// Pixels from each edge of the sprite.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool empty() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
};

struct SpriteRecipe {
    int width = 64;
    int height = 64;
    SpriteBorder border;
    float pixels_per_unit = 100;
    std::function<void(paint::Pixmap&)> paint;
};

class SpriteLibrary : public EngineModule {
public:
    explicit SpriteLibrary(Engine&) {}

    // Adds the recipe under `name`, replacing one already there.
    void add(std::string name, SpriteRecipe recipe);
    const SpriteRecipe* find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    std::vector<std::string> names() const;
    // Rises with every add, so a renderer knows what to paint again: the library's revision,
    // and the revision at which each recipe was added.
    std::uint64_t revision() const { return m_revision; }
    template <class F>
    void for_each(F&& visit) const {
        for (const auto& [name, entry] : m_recipes)
            visit(name, entry.recipe, entry.revision);
    }

private:
    struct Entry {
        SpriteRecipe recipe;
        std::uint64_t revision;
    };
    std::map<std::string, Entry, std::less<>> m_recipes;
    std::uint64_t m_revision = 0;
};

} // namespace platform
