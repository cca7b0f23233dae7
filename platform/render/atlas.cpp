/*
 * Packs rectangles into fixed-size pages. allocate() tries the pages in order through
 * allocate_on() and opens a new one only when none has room, up to m_max_pages. pixels() then
 * gives access to a region's rows, and mark_changed() widens the page's range of rows to upload.
 */
#include "atlas.h"

#include <algorithm>

namespace platform::render {

std::optional<AtlasRegion> AtlasPages::allocate(int width, int height) {
    // An empty rectangle takes no room and opens no page, so its page 0 may not exist.
    if (width <= 0 || height <= 0) return AtlasRegion{0, 0, 0, 0, 0};
    int w = width + 2 * kPadding, h = height + 2 * kPadding;
    if (w > kPageSize || h > kPageSize) return std::nullopt;
    for (int p = 0; p < page_count(); ++p)
        if (auto region = allocate_on(p, width, height)) return region;
    if (page_count() >= m_max_pages) return std::nullopt;
    Page fresh;
    fresh.rgba.assign(static_cast<std::size_t>(kPageSize) * kPageSize * 4, 0);
    m_pages.push_back(std::move(fresh));
    return allocate_on(page_count() - 1, width, height);
}

std::optional<AtlasRegion> AtlasPages::allocate_on(int index, int width, int height) {
    Page& p = page(index);
    int w = width + 2 * kPadding, h = height + 2 * kPadding;
    // The lowest shelf that is tall enough but not much taller (glyphs of one size share one).
    Page::Shelf* best = nullptr;
    // A padded height of 24 accepts shelves of 24 to 34 rows (24 + 6 + 4).
    for (auto& shelf : p.shelves)
        if (shelf.height >= h && shelf.height <= h + h / 4 + 4 && kPageSize - shelf.used >= w &&
            (!best || shelf.height < best->height))
            best = &shelf;
    if (!best) {
        if (kPageSize - p.top < h) return std::nullopt;
        p.shelves.push_back({p.top, h, 0});
        p.top += h;
        best = &p.shelves.back();
    }
    // The region leaves out the padding: the first on a page starts at x 2, y 2, and a width of 20
    // moves `used` on by 24.
    AtlasRegion region{index, best->used + kPadding, best->y + kPadding, width, height};
    best->used += w;
    return region;
}

std::uint8_t* AtlasPages::pixels(const AtlasRegion& region, int row) {
    Page& p = page(region.page);
    std::size_t offset = (static_cast<std::size_t>(region.y + row) * kPageSize +
                          static_cast<std::size_t>(region.x)) *
                         4;
    return p.rgba.data() + offset;
}

void AtlasPages::mark_changed(const AtlasRegion& region) {
    Page& p = page(region.page);
    int begin = region.y, end = region.y + region.height;
    // Equal ends mean no changed rows; merging with them would stretch the range down to row 0.
    if (p.dirty_begin == p.dirty_end) {
        p.dirty_begin = begin;
        p.dirty_end = end;
    } else {
        p.dirty_begin = std::min(p.dirty_begin, begin);
        p.dirty_end = std::max(p.dirty_end, end);
    }
}

void AtlasPages::clear() {
    for (Page& p : m_pages) {
        std::fill(p.rgba.begin(), p.rgba.end(), 0);
        p.shelves.clear();
        p.top = 0;
        // Every row counts as changed, so the next upload also blanks the old pixels.
        p.dirty_begin = 0;
        p.dirty_end = kPageSize;
    }
}

} // namespace platform::render
