/*
 * Checks the picture, encodes it beside its target and renames the result into place.
 */
#include "platform/sdl/png_file.h"

#include <system_error>

// Internal linkage: another library of the program may carry its own copy.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace platform {

Status write_png(const std::filesystem::path& path, const Texture& picture) {
    // Three bytes a pixel with no row padding: 4 by 2 needs exactly 24. The cast comes first so
    // that the product is not computed in int.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != static_cast<std::size_t>(picture.width) * picture.height * 3)
        return make_error(path.string(), "there is no picture to write (nothing drawn yet)");
    // "shot.png" is written as "shot.png.part", in the same folder, so the rename stays on one
    // file system.
    std::filesystem::path part = path;
    part += ".part";
    if (!stbi_write_png(part.string().c_str(), picture.width, picture.height, 3, picture.rgb.data(),
                        picture.width * 3)) {
        std::error_code ec;
        std::filesystem::remove(part, ec);
        return make_error(path.string(), "cannot write the picture (is the folder there?)");
    }
    std::error_code ec;
    // An existing picture is replaced only here, once the new one is complete.
    std::filesystem::rename(part, path, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return make_error(path.string(), "cannot write the picture (" + ec.message() + ")");
    }
    return Ok{};
}

} // namespace platform
