/*
 * Finds font files and turns one face of a font's bytes into metrics and glyph distance fields.
 * The sources from find_default_fonts go to load_font, which reads the file when a source brings
 * no bytes, and Font::load then picks the face and sets up stb_truetype's view of it. That view
 * points into the bytes, so each Font shares their ownership. The metric and field methods take
 * glyph indices as glyph_index returns them, and font units become pixels through scale_for_em.
 */
#include "fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <stb/stb_truetype.h>

namespace platform {

namespace {

constexpr const char* kKoreanFamily = "Noto Sans CJK KR";
constexpr const char* kKoreanPaths[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
};
constexpr const char* kFallbackPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};

// fontconfig's file for a family, when it really has that family (fc-match always answers,
// with a substitute when the family is missing).
std::filesystem::path fontconfig_file(const std::string& family) {
#if defined(__EMSCRIPTEN__)
    (void)family;
    return {};
#else
    // The output is two lines, the file and then the family names. The single quotes keep a name
    // with spaces one argument, and the doubled backslash leaves the line break for fc-match to
    // expand.
    std::string command = "fc-match '" + family + "' --format='%{file}\\n%{family}' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    auto newline = output.find('\n');
    // Without fc-match the output is empty, since the shell's complaint is discarded, and the
    // search ends here.
    if (newline == std::string::npos) return {};
    std::string file = output.substr(0, newline), families = output.substr(newline + 1);
    if (families.find(family) == std::string::npos) return {};
    std::error_code error;
    return std::filesystem::is_regular_file(file, error) ? std::filesystem::path(file)
                                                         : std::filesystem::path();
#endif
}

template <std::size_t N>
std::filesystem::path first_existing(const char* const (&paths)[N]) {
    // The overloads with an error code report an unreadable path as "not a file" instead of
    // throwing.
    std::error_code error;
    for (const char* path : paths)
        if (std::filesystem::is_regular_file(path, error)) return path;
    return {};
}

} // namespace

std::vector<FontSource> find_default_fonts() {
    std::vector<FontSource> fonts;
    // The fixed paths come first, so fc-match is started only when none of them exists.
    std::filesystem::path korean = first_existing(kKoreanPaths);
    if (korean.empty()) korean = fontconfig_file(kKoreanFamily);
    if (!korean.empty())
        fonts.push_back({korean, kKoreanFamily, nullptr});
    else
        std::fprintf(stderr,
                     "tapline: the font \"%s\" is missing (Debian package fonts-noto-cjk); "
                     "Korean texts will not show\n",
                     kKoreanFamily);
    std::filesystem::path fallback = first_existing(kFallbackPaths);
    if (fallback.empty()) fallback = fontconfig_file("DejaVu Sans");
    // The empty face name makes Font::load take the first face; the null bytes make load_font read
    // the path.
    if (!fallback.empty()) fonts.push_back({fallback, "", nullptr});
    return fonts;
}

namespace render {

Result<std::unique_ptr<Font>> Font::load(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                         std::string_view face, std::string name) {
    if (!bytes || bytes->empty()) return Error{"font " + name + ": no data"};
    const unsigned char* data = bytes->data();
    int count = stbtt_GetNumberOfFonts(data);
    if (count <= 0) return Error{"font " + name + ": not a TrueType or OpenType font"};
    int offset = stbtt_GetFontOffsetForIndex(data, 0);
    // A file with a single face is taken as it is, whatever family was asked for; the name matters
    // only in a collection.
    if (!face.empty() && count > 1) {
        std::string family(face);
        // A face that is neither bold nor italic is preferred; only when there is none does any
        // style do.
        offset = stbtt_FindMatchingFont(data, family.c_str(), STBTT_MACSTYLE_NONE);
        if (offset < 0)
            offset = stbtt_FindMatchingFont(data, family.c_str(), STBTT_MACSTYLE_DONTCARE);
        if (offset < 0)
            return Error{"font " + name + ": the collection has no face \"" + family + "\""};
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<Font> font(new Font());
    font->m_info = std::make_unique<stbtt_fontinfo>();
    if (!stbtt_InitFont(font->m_info.get(), data, offset))
        return Error{"font " + name + ": cannot read its tables"};
    // stb_truetype keeps the raw pointer it was given. Moving the shared pointer leaves the vector
    // where it is, so `data` stays valid for as long as the font holds it.
    font->m_bytes = std::move(bytes);
    font->m_name = std::move(name);
    int gap = 0;
    stbtt_GetFontVMetrics(font->m_info.get(), &font->m_ascent, &font->m_descent, &gap);
    return font;
}

// Defined here because the header only declares stbtt_fontinfo, and the unique_ptr needs the full
// type to delete it.
Font::~Font() = default;

int Font::glyph_index(char32_t code_point) const {
    return stbtt_FindGlyphIndex(m_info.get(), static_cast<int>(code_point));
}

float Font::scale_for_em(float pixels) const {
    // For 20 pixels and a face of 1000 units per em this gives 0.02, so an advance of 600 units is
    // 12 pixels.
    return stbtt_ScaleForMappingEmToPixels(m_info.get(), pixels);
}

int Font::advance(int glyph) const {
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(m_info.get(), glyph, &advance, &bearing);
    return advance;
}

// Takes glyph indices, not code points, in reading order: the pair is not symmetric.
int Font::kerning(int glyph, int next) const {
    return stbtt_GetGlyphKernAdvance(m_info.get(), glyph, next);
}

namespace {

// Squared distances to the nearest marked cell along one line (Felzenszwalb and Huttenlocher's
// lower envelope of parabolas); `f` is 0 at marked cells and "infinite" elsewhere.
void distance_1d(const float* f, int n, float* d, int* v, float* z) {
    // Large but finite: with a true infinity the subtraction of two unmarked cells below would
    // give NaN. `v` holds the apexes of the parabolas on the envelope, and parabola k is the
    // lowest from z[k] to z[k + 1], which is why `z` needs n + 1 places.
    constexpr float kInfinity = 1e20f;
    int k = 0;
    v[0] = 0;
    z[0] = -kInfinity;
    z[1] = kInfinity;
    for (int q = 1; q < n; ++q) {
        float s;
        while (true) {
            int r = v[k];
            // Where the parabolas of q and r cross. For marked cells at 1 and 3 it is (9 - 1) / 4
            // = 2, halfway between them.
            s = ((f[q] + static_cast<float>(q * q)) - (f[r] + static_cast<float>(r * r))) /
                static_cast<float>(2 * q - 2 * r);
            if (s > z[k] || k == 0) break;
            --k;
        }
        if (s <= z[k]) {
            v[0] = q;
            z[0] = -kInfinity;
            z[1] = kInfinity;
            k = 0;
            continue;
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = kInfinity;
    }
    k = 0;
    // q only grows, so k never has to step back and the whole line takes linear time.
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < static_cast<float>(q))
            ++k;
        float dq = static_cast<float>(q - v[k]);
        d[q] = dq * dq + f[v[k]];
    }
}

// Euclidean distances (in cells) from every cell to the nearest cell where `marked` holds.
std::vector<float> distance_transform(const std::vector<std::uint8_t>& marked, int w, int h) {
    constexpr float kInfinity = 1e20f;
    std::vector<float> grid(marked.size());
    for (std::size_t i = 0; i < marked.size(); ++i)
        grid[i] = marked[i] ? 0 : kInfinity;
    // The scratch lines serve both passes, so they are as long as the longer side.
    int n = std::max(w, h);
    std::vector<float> f(static_cast<std::size_t>(n)), d(static_cast<std::size_t>(n)),
        z(static_cast<std::size_t>(n) + 1);
    std::vector<int> v(static_cast<std::size_t>(n));
    // The columns leave squared distances in the grid, which the row pass takes as the heights of
    // its parabolas. The root must wait until then: a mark 3 rows and 4 columns away gives 9 + 16
    // = 25, and so 5.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            f[static_cast<std::size_t>(y)] = grid[static_cast<std::size_t>(y) * w + x];
        distance_1d(f.data(), h, d.data(), v.data(), z.data());
        for (int y = 0; y < h; ++y)
            grid[static_cast<std::size_t>(y) * w + x] = d[static_cast<std::size_t>(y)];
    }
    for (int y = 0; y < h; ++y) {
        float* row = grid.data() + static_cast<std::size_t>(y) * w;
        std::copy(row, row + w, f.begin());
        distance_1d(f.data(), w, d.data(), v.data(), z.data());
        for (int x = 0; x < w; ++x)
            row[x] = std::sqrt(d[static_cast<std::size_t>(x)]);
    }
    return grid;
}

} // namespace

Font::DistanceField Font::distance_field(int glyph, float scale, int padding) const {
    // The outline is rasterised four times finer than the field (stb_truetype flattens the
    // cubic curves of CFF fonts here; its own distance fields do not), then each coarse cell
    // takes the exact distance to the outline measured on the fine grid.
    constexpr int kFine = 4;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box is in fine cells with y down. A glyph without ink, such as a space, has an empty box
    // and returns a field of zero size.
    stbtt_GetGlyphBitmapBox(m_info.get(), glyph, scale * kFine, scale * kFine, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return {};
    // Plain division rounds towards zero, which would cut off cells left of or above the pen: -5 /
    // 4 is -1, while this gives -2.
    auto floor_div = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    DistanceField field;
    field.x_offset = floor_div(x0, kFine) - padding;
    field.y_offset = floor_div(y0, kFine) - padding;
    // Adding kFine - 1 rounds the far edge up. With x0 = -5, x1 = 10 and padding 3, the offset is
    // -5 and the width 3 + 3 + 5 = 11.
    field.width = floor_div(x1 + kFine - 1, kFine) + padding - field.x_offset;
    field.height = floor_div(y1 + kFine - 1, kFine) + padding - field.y_offset;
    int w = field.width * kFine, h = field.height * kFine;
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w) * h, 0);
    int left = x0 - field.x_offset * kFine, top = y0 - field.y_offset * kFine;
    // The glyph is drawn straight into the padded grid: the stride is the grid's width, and the
    // start is moved by the margins.
    stbtt_MakeGlyphBitmap(m_info.get(), coverage.data() + static_cast<std::size_t>(top) * w + left,
                          x1 - x0, y1 - y0, w, scale * kFine, scale * kFine, glyph);
    std::vector<std::uint8_t> inside(coverage.size()), outside(coverage.size());
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        inside[i] = coverage[i] >= 128;
        outside[i] = !inside[i];
    }
    std::vector<float> to_inside = distance_transform(inside, w, h);
    std::vector<float> to_outside = distance_transform(outside, w, h);
    // Signed distance at a fine cell, positive inside; the outline runs between cell centres.
    auto signed_at = [&](int x, int y) {
        std::size_t i = static_cast<std::size_t>(y) * w + x;
        // Neighbours on either side of the outline are 1 apart, so taking off half a cell gives
        // them +0.5 and -0.5 with the zero between them. If no cell is inside, the distance is
        // huge and the value clamps to 0.
        return inside[i] ? to_outside[i] - 0.5f : -(to_inside[i] - 0.5f);
    };
    field.values.resize(static_cast<std::size_t>(field.width) * field.height);
    // `padding` must be above zero. With 4, a pixel of distance is 32 steps: 2 pixels outside
    // gives 64, and 4 pixels outside gives 0.
    float per_pixel = 128.0f / static_cast<float>(padding);
    for (int y = 0; y < field.height; ++y)
        for (int x = 0; x < field.width; ++x) {
            // The coarse cell's centre lies between four fine cells.
            int fx = x * kFine + kFine / 2 - 1, fy = y * kFine + kFine / 2 - 1;
            // One factor of 4 averages the samples, the other turns fine cells into field pixels.
            float d = (signed_at(fx, fy) + signed_at(fx + 1, fy) + signed_at(fx, fy + 1) +
                       signed_at(fx + 1, fy + 1)) /
                      (4.0f * kFine);
            float value = 128.0f + d * per_pixel;
            field.values[static_cast<std::size_t>(y) * field.width + x] =
                static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
        }
    return field;
}

Result<std::unique_ptr<Font>> load_font(const FontSource& source) {
    std::string name = source.path.empty() ? std::string("(in memory)") : source.path.string();
    auto bytes = source.bytes;
    if (!bytes || bytes->empty()) {
        // Opened at its end, so that the position is the size.
        std::ifstream file(source.path, std::ios::binary | std::ios::ate);
        if (!file) return Error{"font " + name + ": cannot open the file"};
        // Read in one piece at its size: a collection of Korean faces is some 20 MB, which a
        // character-by-character read takes a good part of the first frame's time over.
        const std::streamoff size = file.tellg();
        if (size < 0) return Error{"font " + name + ": cannot read the file"};
        auto read = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(size));
        file.seekg(0);
        file.read(reinterpret_cast<char*>(read->data()), static_cast<std::streamsize>(size));
        // A short read is an error, as the rest of the buffer would be zeros passed off as font
        // data.
        if (file.gcount() != static_cast<std::streamsize>(size))
            return Error{"font " + name + ": cannot read the file"};
        if (read->empty()) return Error{"font " + name + ": the file is empty"};
        bytes = std::move(read);
    }
    if (!source.face.empty()) name += " (" + source.face + ")";
    return Font::load(std::move(bytes), source.face, name);
}

} // namespace render
} // namespace platform
