// The browser build's Ogg Vorbis decoding: stb_vorbis in place of libvorbis (see
// stb_vorbis_decoder.h), behind the same functions as on the desktop.

#include "ogg_decoder.h"

#include <system_error>

#include "platform/audio/stb_vorbis_decoder.h"
#include "platform/resources.h"

namespace platform {

ClipResult decode_ogg_memory(std::string_view bytes, std::string clip_name,
                             const std::string& where) {
    return decode_vorbis_with_stb(bytes, std::move(clip_name), where);
}

ClipResult decode_ogg_file(const std::filesystem::path& file, std::string clip_name) {
    const std::string where = file.string();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return make_error(where, "not found");
    if (std::filesystem::is_directory(file, ec))
        return make_error(where, "is a folder, not a file");
    auto bytes = read_file(file);
    if (!bytes) return bytes.error();
    return decode_ogg_memory(*bytes, std::move(clip_name), where);
}

} // namespace platform
