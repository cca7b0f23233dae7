/*
 * Turns UTF-8 text into placed glyph quads. layout() has break_lines() split the text into
 * m_lines, then walks those lines and emits a quad for each visible glyph. Both passes go through
 * glyph(), which on first use bakes a distance field into the atlas. Measures are kept in ems, so
 * one baked glyph serves any text size. As layout may add glyphs, the atlas must be uploaded after
 * it and before drawing.
 */
#include "glyph_cache.h"

#include <algorithm>
#include <cmath>

namespace platform::render {

namespace {

bool is_wide(char32_t c) {
    // Hangul, CJK ideographs and kana, full-width forms: a line may break between any two.
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

} // namespace

// Needs at < text.size(). It consumes at least one byte, so callers' loops end even on malformed
// text, which yields U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char first = byte(at++);
    if (first < 0x80) return first;
    int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : -1;
    if (extra < 0 || first >= 0xF8) return 0xFFFD;
    // The mask drops the length bits of the first byte. For E2 82 AC extra is 2 and the mask 0x0F,
    // leaving 2; the next bytes add 6 bits each, giving 0x20AC.
    char32_t c = first & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // The byte that breaks a sequence is not consumed, so decoding resumes with it.
        if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (byte(at++) & 0x3F);
    }
    return c;
}

GlyphCache::GlyphCache(std::vector<std::unique_ptr<Font>> fonts, AtlasPages& atlas)
    : m_fonts(std::move(fonts)), m_atlas(atlas) {}

// A blank result is stored too, so a glyph that found no room in the atlas is not tried again.
// break_lines() and layout() hold a reference across the next call, so m_glyphs must be a
// container that keeps references valid on insertion.
const GlyphCache::Glyph& GlyphCache::glyph(char32_t code_point) {
    auto it = m_glyphs.find(code_point);
    if (it != m_glyphs.end()) return it->second;
    return m_glyphs.emplace(code_point, bake(code_point)).first->second;
}

GlyphCache::Glyph GlyphCache::bake(char32_t code_point) {
    Glyph glyph;
    if (m_fonts.empty()) return glyph;
    // The first font that has the glyph wins, so the order of m_fonts is the order of preference.
    // Index 0 means the font lacks it; if none has it, the glyph keeps its default font and index.
    for (std::size_t f = 0; f < m_fonts.size(); ++f)
        if (int index = m_fonts[f]->glyph_index(code_point)) {
            glyph.font = static_cast<int>(f);
            glyph.index = index;
            break;
        }
    const Font& font = *m_fonts[static_cast<std::size_t>(glyph.font)];
    float scale = font.scale_for_em(kBaseEm);
    glyph.advance = static_cast<float>(font.advance(glyph.index)) * scale / kBaseEm;
    // Spaces need an advance but no pixels, so they take no atlas room.
    if (code_point == ' ' || code_point == '\t' || code_point == 0x3000) return glyph;
    Font::DistanceField field = font.distance_field(glyph.index, scale, kPadding);
    if (field.width <= 0 || field.height <= 0) return glyph;
    auto region = m_atlas.allocate(field.width, field.height);
    if (!region) return glyph; // every page full: the glyph stays blank
    // The field's rows run from the top; the atlas keeps them from the bottom.
    for (int row = 0; row < field.height; ++row) {
        std::uint8_t* out = m_atlas.pixels(*region, row);
        const std::uint8_t* in =
            field.values.data() + static_cast<std::size_t>(field.height - 1 - row) * field.width;
        for (int x = 0; x < field.width; ++x) {
            out[4 * x + 0] = out[4 * x + 1] = out[4 * x + 2] = 255;
            out[4 * x + 3] = in[x];
        }
    }
    m_atlas.mark_changed(*region);
    glyph.region = *region;
    glyph.visible = true;
    glyph.x0 = static_cast<float>(field.x_offset) / kBaseEm;
    glyph.x1 = static_cast<float>(field.x_offset + field.width) / kBaseEm;
    // The field measures down from the baseline, the layout up, hence the sign change. A y_offset
    // of -30 with a height of 40 gives a top of 30 and a bottom of -10, before dividing by
    // kBaseEm.
    glyph.y1 = static_cast<float>(-field.y_offset) / kBaseEm;
    glyph.y0 = static_cast<float>(-field.y_offset - field.height) / kBaseEm;
    ++m_baked;
    return glyph;
}

float GlyphCache::kerning(const Glyph& a, const Glyph& b) const {
    // Glyph indices mean something only within their own font, so a pair from two fonts gets no
    // kerning.
    if (a.font != b.font || m_fonts.empty()) return 0;
    const Font& font = *m_fonts[static_cast<std::size_t>(a.font)];
    int k = font.kerning(a.index, b.index);
    return k == 0 ? 0 : static_cast<float>(k) * font.scale_for_em(kBaseEm) / kBaseEm;
}

// Fills m_lines with byte ranges and widths in ems; wrap_ems of 0 or less breaks at newlines
// alone. Text ending in a newline gets a last, empty line.
void GlyphCache::break_lines(std::string_view text, float wrap_ems) {
    m_lines.clear();
    std::size_t at = 0, line_begin = 0;
    float width = 0;
    // The last place the line may break: where it would end, where the next line would begin,
    // and the line's width up to there.
    bool can_break = false;
    std::size_t break_end = 0, break_next = 0;
    float width_at_break = 0;
    const Glyph* previous = nullptr;
    auto start_line = [&](std::size_t begin) {
        line_begin = at = begin;
        width = 0;
        can_break = false;
        previous = nullptr;
    };
    while (at < text.size()) {
        std::size_t here = at;
        char32_t c = next_code_point(text, at);
        if (c == '\n') {
            m_lines.push_back({line_begin, here, width});
            start_line(at);
            continue;
        }
        const Glyph& g = glyph(c);
        float advance = g.advance + (previous ? kerning(*previous, g) : 0);
        // A space does not itself cause a wrap; it may hang past the edge and is trimmed below.
        if (c == ' ') {
            can_break = here > line_begin;
            break_end = here;
            break_next = at;
            width_at_break = width;
        } else {
            if (is_wide(c) && here > line_begin) {
                can_break = true;
                break_end = break_next = here;
                width_at_break = width;
            }
            // A word wider than the line has no break to fall back on and runs over. After a wrap
            // the scan restarts at break_next, which lies past line_begin, so the loop moves on.
            if (wrap_ems > 0 && can_break && width + advance > wrap_ems) {
                m_lines.push_back({line_begin, break_end, width_at_break});
                start_line(break_next);
                continue;
            }
        }
        width += advance;
        previous = &g;
    }
    m_lines.push_back({line_begin, text.size(), width});
    // Trailing spaces do not count for alignment.
    for (Line& line : m_lines)
        while (line.end > line.begin && text[line.end - 1] == ' ') {
            line.width -= glyph(' ').advance;
            --line.end;
        }
}

// Quads are relative to the box, with y upwards from its bottom edge.
void GlyphCache::layout(std::string_view text, float em, Vec2 box, TextAlignment alignment,
                        float wrap_width, std::vector<Placed>& out) {
    out.clear();
    if (text.empty() || em <= 0) return;
    // Wrapping works in ems: a width of 300 at an em of 20 becomes 15.
    break_lines(text, wrap_width > 0 ? wrap_width / em : 0);
    // The alignment counts row by row: 5 gives column 2 and row 1, right and middle.
    int column = static_cast<int>(alignment) % 3; // left, centre, right
    int row = static_cast<int>(alignment) / 3;    // upper, middle, lower
    float lines = static_cast<float>(m_lines.size());
    // The middle case centres the span from the first line's capital tops to the last baseline. In
    // a box 100 high with an em of 20, an upper first line sits at 81 and a single lower line at
    // 5.
    float first_baseline;
    if (row == 0)
        first_baseline = box.y - 0.95f * em;
    else if (row == 2)
        first_baseline = 0.25f * em + (lines - 1) * kLineHeight * em;
    else
        first_baseline =
            box.y / 2 + (kCapHeight * em + (lines - 1) * kLineHeight * em) / 2 - kCapHeight * em;
    float baseline = first_baseline;
    for (const Line& line : m_lines) {
        float width = line.width * em;
        float x = column == 0 ? 0 : column == 1 ? (box.x - width) / 2 : box.x - width;
        const Glyph* previous = nullptr;
        std::size_t at = line.begin;
        while (at < line.end) {
            char32_t c = next_code_point(text, at);
            const Glyph& g = glyph(c);
            if (previous) x += kerning(*previous, g) * em;
            if (g.visible)
                out.push_back(
                    {{x + g.x0 * em, baseline + g.y0 * em, (g.x1 - g.x0) * em, (g.y1 - g.y0) * em},
                     g.region});
            x += g.advance * em;
            previous = &g;
        }
        baseline -= kLineHeight * em;
    }
}

} // namespace platform::render
