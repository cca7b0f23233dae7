#pragma once
// Glyphs as signed distance fields in the atlas, baked on demand the first time a code point is
// drawn (Korean has too many glyphs to bake them all) and kept for the run. One field serves
// every size: the shader cuts it at the outline with a one-pixel soft edge, so texts stay crisp
// at any scale, animated ones too, without baking again. A glyph comes from the first font that
// has it; one that no font has shows the first font's missing-glyph box.

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/render/atlas.h"
#include "platform/render/fonts.h"
#include "platform/ui/graphics.h"

namespace platform::render {

class GlyphCache {
public:
    // Distance fields are baked for an em of this many pixels.
    static constexpr float kBaseEm = 48;
    static constexpr int kPadding = 6;

    struct Glyph {
        // The quad around the glyph from the pen on the baseline, in ems, y up.
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float advance = 0; // ems
        AtlasRegion region;
        bool visible = false;
        int font = 0;
        int index = 0;
    };

    GlyphCache(std::vector<std::unique_ptr<Font>> fonts, AtlasPages& atlas);

    const Glyph& glyph(char32_t code_point);
    // Extra advance between two glyphs, in ems.
    float kerning(const Glyph& a, const Glyph& b) const;
    std::size_t baked_count() const { return m_baked; }
    const std::vector<std::unique_ptr<Font>>& fonts() const { return m_fonts; }

    // A glyph placed by the layout: its quad in the text's own pixels (origin at the bottom
    // left of the layout box, y up) and where it lies in the atlas.
    struct Placed {
        Rect quad;
        AtlasRegion region;
    };
    // Lays `text` (UTF-8; '\n' breaks lines; with `wrap_width` > 0 long lines wrap at spaces,
    // or anywhere between CJK characters) out in a box of `box` size, with an em of `em`
    // pixels, the lines aligned in the box as `alignment` says. Replaces `out`.
    void layout(std::string_view text, float em, Vec2 box, TextAlignment alignment,
                float wrap_width, std::vector<Placed>& out);

    // Line spacing and the height of capitals, in ems.
    static constexpr float kLineHeight = 1.25f;
    static constexpr float kCapHeight = 0.72f;

private:
    Glyph bake(char32_t code_point);

    struct Line {
        std::size_t begin, end; // bytes
        float width;            // ems
    };
    void break_lines(std::string_view text, float wrap_ems);

    std::vector<std::unique_ptr<Font>> m_fonts;
    AtlasPages& m_atlas;
    std::unordered_map<char32_t, Glyph> m_glyphs;
    std::size_t m_baked = 0;
    std::vector<Line> m_lines; // scratch of layout()
};

// Decodes one code point of UTF-8 at `at` (advanced past it); malformed bytes read as U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& at);

} // namespace platform::render
