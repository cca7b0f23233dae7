#pragma once
// Atlas pages: large RGBA textures (premultiplied alpha) that the sprites and the glyphs share,
// so that most of a frame draws from one texture. Rectangles are packed on shelves as they come
// (glyphs arrive one by one, on demand); a full page opens the next. Rows are kept from the
// bottom, as the GPU reads them; each page remembers the rows changed since its last upload.

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::render {

struct AtlasRegion {
    int page = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

class AtlasPages {
public:
    static constexpr int kPageSize = 2048;
    // Blank pixels around every rectangle, so that filtering never reads a neighbour.
    static constexpr int kPadding = 2;

    explicit AtlasPages(int max_pages = 4) : m_max_pages(max_pages) {}

    // A free rectangle of this size, or nothing when it cannot fit (too large, or every page
    // full).
    std::optional<AtlasRegion> allocate(int width, int height);
    // The pixels of a region: 4 bytes a pixel, rows from the bottom, `width` pixels a row.
    std::uint8_t* pixels(const AtlasRegion& region, int row);
    void mark_changed(const AtlasRegion& region);
    // Empties every page (nothing allocated, all transparent).
    void clear();

    struct Page {
        std::vector<std::uint8_t> rgba; // kPageSize x kPageSize
        // Shelves: each a row band of fixed height, filled left to right.
        struct Shelf {
            int y, height, used;
        };
        std::vector<Shelf> shelves;
        int top = 0; // first row above the last shelf
        // Rows [dirty_begin, dirty_end) changed since the last upload.
        int dirty_begin = 0, dirty_end = 0;
    };
    int page_count() const { return static_cast<int>(m_pages.size()); }
    Page& page(int index) { return m_pages[static_cast<std::size_t>(index)]; }
    const Page& page(int index) const { return m_pages[static_cast<std::size_t>(index)]; }

private:
    std::optional<AtlasRegion> allocate_on(int page, int width, int height);

    int m_max_pages;
    std::vector<Page> m_pages;
};

} // namespace platform::render
