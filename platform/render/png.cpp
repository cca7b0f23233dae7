/*
 * Encodes an RGB picture as PNG in memory with stb_image_write, whose implementation is compiled
 * here without its stdio part, then writes the bytes out through a stream.
 */
#include "png.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <fstream>

namespace platform {

namespace {
// stb calls this with successive chunks; `context` is the byte vector given to the encoder.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<char>*>(context);
    out->insert(out->end(), static_cast<char*>(data), static_cast<char*>(data) + size);
}
} // namespace

Status write_png(const std::filesystem::path& path, const Texture& picture) {
    // Keeps the encoder from reading past the pixels: 4 x 2 needs 24 bytes.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < static_cast<std::size_t>(picture.width) * picture.height * 3)
        return Error{"cannot write " + path.string() + ": the picture is empty"};
    std::vector<char> bytes;
    if (!stbi_write_png_to_func(append, &bytes, picture.width, picture.height, 3,
                                picture.rgb.data(), picture.width * 3))
        return Error{"cannot encode " + path.string() + " as PNG"};
    // Opened after encoding, so a failed encoding leaves an existing file as it was.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return Error{"cannot write " + path.string()};
    return Ok{};
}

} // namespace platform
