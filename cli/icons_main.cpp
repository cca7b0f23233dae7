// tapline_icons: draws the page's home-screen icons with the game's own sprite art, at build
// time, as square PNG files: the title's night, a tap note falling onto the judgement line.
//
//   tapline_icons ASSETS_FOLDER OUT_FOLDER SIZE...
// writes OUT_FOLDER/icon-SIZE.png for each SIZE (16 to 1024).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/render/paint.h"
#include "platform/render/png.h"
#include "platform/render/sprite_library.h"
#include "scenes/scenes.h"

namespace {

namespace fs = std::filesystem;
using platform::Color;
using platform::paint::Pixmap;

Pixmap Paint(const platform::SpriteRecipe& recipe) {
    Pixmap picture(recipe.width, recipe.height);
    if (recipe.paint) recipe.paint(picture);
    return picture;
}

// The picture's colour at a point of it (pixels, y up), bilinear, premultiplied.
Color Sample(const Pixmap& p, float x, float y) {
    x = std::clamp(x - 0.5f, 0.0f, static_cast<float>(p.width() - 1));
    y = std::clamp(y - 0.5f, 0.0f, static_cast<float>(p.height() - 1));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, p.width() - 1), y1 = std::min(y0 + 1, p.height() - 1);
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto mix = [](Color a, Color b, float t) {
        return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                     a.a + (b.a - a.a) * t};
    };
    return mix(mix(p.at(x0, y0), p.at(x1, y0), fx), mix(p.at(x0, y1), p.at(x1, y1), fx), fy);
}

// Lays `picture` over `target` in the box from `at` (bottom left) of `size`, both in pixels.
void Draw(Pixmap& target, const Pixmap& picture, platform::Vec2 at, platform::Vec2 size) {
    target.for_each([&](int x, int y, platform::Vec2 point) {
        const platform::Vec2 local{(point.x - at.x) / size.x, (point.y - at.y) / size.y};
        if (local.x < 0 || local.x > 1 || local.y < 0 || local.y > 1) return;
        const Color c = Sample(picture, local.x * picture.size().x, local.y * picture.size().y);
        Color& d = target.at(x, y);
        const float keep = 1 - c.a;
        d = {c.r + d.r * keep, c.g + d.g * keep, c.b + d.b * keep, c.a + d.a * keep};
    });
}

platform::Texture ToTexture(const Pixmap& p) {
    platform::Texture out;
    out.width = p.width();
    out.height = p.height();
    out.rgb.resize(static_cast<std::size_t>(p.width()) * static_cast<std::size_t>(p.height()) * 3);
    std::size_t i = 0;
    for (int y = p.height() - 1; y >= 0; --y) // rows from the top
        for (int x = 0; x < p.width(); ++x) {
            const Color c = p.at(x, y); // over black: premultiplied is the colour
            for (float v : {c.r, c.g, c.b})
                out.rgb[i++] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        }
    return out;
}

Pixmap Icon(const platform::SpriteLibrary& art, int size) {
    const float s = static_cast<float>(size);
    Pixmap icon(size, size);
    // The title's night fills the square (its middle, where both glows reach).
    if (const auto* night = art.find("title_background")) {
        const Pixmap background = Paint(*night);
        const float tall = s * static_cast<float>(night->height) / static_cast<float>(night->width);
        Draw(icon, background, {0, (s - tall) * 0.5f}, {s, tall});
    }
    // A tap note just above the line, inside the middle 80 % a launcher's mask keeps.
    if (const auto* line = art.find("judgement_line")) {
        const Pixmap picture = Paint(*line);
        const float width = s * 0.8f;
        const float height =
            width * static_cast<float>(line->height) / static_cast<float>(line->width);
        Draw(icon, picture, {s * 0.1f, s * 0.3f - height * 0.5f}, {width, height});
    }
    if (const auto* note = art.find("note_touch")) {
        const Pixmap picture = Paint(*note);
        const float width = s * 0.62f;
        const float height =
            width * static_cast<float>(note->height) / static_cast<float>(note->width);
        Draw(icon, picture, {s * 0.19f, s * 0.5f - height * 0.5f}, {width, height});
    }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: tapline_icons ASSETS_FOLDER OUT_FOLDER SIZE...\n");
        return 2;
    }
    const fs::path data =
        fs::temp_directory_path() / ("tapline-icons-" + std::to_string(::getpid()));
    platform::EngineConfig config;
    config.assets_folder = argv[1];
    config.data_folder = data;
    int code = 0;
    {
        platform::Engine engine(std::make_unique<platform::HeadlessDevice>(), config);
        RegisterSpriteArt(engine);
        const auto& art = engine.module<platform::SpriteLibrary>();
        const fs::path out = argv[2];
        std::error_code ec;
        fs::create_directories(out, ec);
        for (int i = 3; i < argc; ++i) {
            const int size = std::atoi(argv[i]);
            if (size < 16 || size > 1024) {
                std::fprintf(stderr, "tapline_icons: size \"%s\" is not 16 to 1024\n", argv[i]);
                code = 2;
                break;
            }
            const fs::path file = out / ("icon-" + std::to_string(size) + ".png");
            if (auto written = platform::write_png(file, ToTexture(Icon(art, size))); !written) {
                std::fprintf(stderr, "tapline_icons: %s\n", written.error().message.c_str());
                code = 1;
                break;
            }
        }
    }
    std::error_code ec;
    fs::remove_all(data, ec);
    return code;
}
