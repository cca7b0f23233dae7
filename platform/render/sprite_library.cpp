/*
 * Stores recipes by name, stamping them with a rising revision.
 */
#include "sprite_library.h"

namespace platform {

void SpriteLibrary::add(std::string name, SpriteRecipe recipe) {
    // Raised before the entry is made, so the newest entry's revision equals the library's; the
    // first add gets 1.
    ++m_revision;
    m_recipes.insert_or_assign(std::move(name), Entry{std::move(recipe), m_revision});
}

const SpriteRecipe* SpriteLibrary::find(std::string_view name) const {
    auto it = m_recipes.find(name);
    return it == m_recipes.end() ? nullptr : &it->second.recipe;
}

std::vector<std::string> SpriteLibrary::names() const {
    std::vector<std::string> out;
    out.reserve(m_recipes.size());
    for (const auto& [name, entry] : m_recipes)
        out.push_back(name);
    return out;
}

} // namespace platform
