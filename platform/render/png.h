#pragma once
// Writes a picture (RGB rows from the top) as a PNG file.

#include <filesystem>

#include "platform/device.h"
#include "platform/result.h"

namespace platform {

Status write_png(const std::filesystem::path& path, const Texture& picture);

} // namespace platform
