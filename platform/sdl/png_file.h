#pragma once
// Pictures written as PNG files (screenshots).

#include <filesystem>

#include "platform/device.h"
#include "platform/result.h"

namespace platform {

// Writes through a temporary file, so a failed write leaves no broken picture behind.
Status write_png(const std::filesystem::path& path, const Texture& picture);

} // namespace platform
