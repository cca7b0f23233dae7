#pragma once
// Pictures made at run time (a screen capture shown by the dissolve transition): each gets a
// texture of its own, uploaded once and kept while an image shows it. A picture is known by its
// owner, so a new picture at the address of a freed one is uploaded afresh.

#include <memory>
#include <vector>

#include "platform/device.h"
#include "platform/render/frame.h"

namespace platform::render {

class RuntimeTextures {
public:
    // Call before building a frame.
    void begin_frame();
    // The texture of the picture, queued for upload the first time.
    TextureId use(const std::shared_ptr<const Texture>& picture);

    struct Upload {
        TextureId id;
        std::shared_ptr<const Texture> picture;
    };
    // After the frame is built: what to upload, and the textures no image showed this frame.
    std::vector<Upload>& uploads() { return m_uploads; }
    std::vector<TextureId>& releases();
    std::size_t live_count() const { return m_slots.size(); }

private:
    struct Slot {
        std::weak_ptr<const Texture> picture;
        const Texture* address;
        TextureId id;
        bool used;
    };
    std::vector<Slot> m_slots;
    std::vector<Upload> m_uploads;
    std::vector<TextureId> m_releases;
    TextureId m_next = kRuntimeTextures;
};

} // namespace platform::render
