#pragma once
// Font files for the renderer's texts. A font is loaded from its bytes (a file on the desktop,
// packed assets in the browser); a collection (.ttc) holds several faces, picked by family name.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

struct stbtt_fontinfo;

namespace platform {

struct FontSource {
    // Where the bytes come from; read when `bytes` is empty.
    std::filesystem::path path;
    // The family name of the face inside a collection ("Noto Sans CJK KR"); empty: the first.
    std::string face;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

// The fonts of this machine the game's texts need, best first: the Korean face of Noto Sans CJK
// (fontconfig's choice, else Debian's path), then DejaVu Sans for what it lacks. When the Korean
// font is missing, says so in one line on stderr and returns the fallback alone.
std::vector<FontSource> find_default_fonts();

namespace render {

// One face, ready to measure and rasterise glyphs.
class Font {
public:
    // Fails with a message naming the font when the bytes are not a font or have no such face.
    static Result<std::unique_ptr<Font>>
    load(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::string_view face,
         std::string name);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return m_name; }
    // 0 when the face has no glyph for the code point.
    int glyph_index(char32_t code_point) const;
    // Pixels per font unit for an em of `pixels`.
    float scale_for_em(float pixels) const;
    // Font units.
    int advance(int glyph) const;
    int kerning(int glyph, int next) const;
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }

    struct DistanceField {
        std::vector<std::uint8_t> values; // rows from the top; 128 on the outline
        int width = 0, height = 0;
        int x_offset = 0, y_offset = 0; // of the top-left corner from the pen, y down
    };
    // A signed distance field of the glyph at `scale`, `padding` pixels around it; the
    // distance falls by 128 / padding a pixel.
    DistanceField distance_field(int glyph, float scale, int padding) const;

private:
    Font() = default;
    std::shared_ptr<const std::vector<std::uint8_t>> m_bytes;
    std::unique_ptr<stbtt_fontinfo> m_info;
    std::string m_name;
    int m_ascent = 0, m_descent = 0;
};

// Reads the source's bytes (when it has none yet) and loads its face.
Result<std::unique_ptr<Font>> load_font(const FontSource& source);

} // namespace render
} // namespace platform
