/*
 * Tracks which run-time pictures a frame shows: begin_frame() unmarks them all, use() marks or
 * adds them, and releases() drops those left unmarked.
 */
#include "runtime_textures.h"

#include <algorithm>

namespace platform::render {

void RuntimeTextures::begin_frame() {
    m_uploads.clear();
    for (Slot& slot : m_slots)
        slot.used = false;
}

TextureId RuntimeTextures::use(const std::shared_ptr<const Texture>& picture) {
    // Neither owner ordered before the other means the same owner. This works on an expired
    // weak_ptr too, so a reused address alone does not match.
    for (Slot& slot : m_slots)
        if (slot.address == picture.get() && !slot.picture.owner_before(picture) &&
            !picture.owner_before(slot.picture)) {
            slot.used = true;
            return slot.id;
        }
    TextureId id = m_next++;
    m_slots.push_back({picture, picture.get(), id, true});
    m_uploads.push_back({id, picture});
    return id;
}

std::vector<TextureId>& RuntimeTextures::releases() {
    m_releases.clear();
    for (const Slot& slot : m_slots)
        if (!slot.used) m_releases.push_back(slot.id);
    std::erase_if(m_slots, [](const Slot& slot) { return !slot.used; });
    return m_releases;
}

} // namespace platform::render
