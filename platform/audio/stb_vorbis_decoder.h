#pragma once
// Ogg Vorbis decoding through stb_vorbis, for the browser build, where libvorbis is not
// available. The same checks and errors as the libvorbis decoder: the pages are walked first,
// so a damaged or cut file fails instead of ending early. Chained files are refused (stb_vorbis
// would stop at the first link). Safe to call on any thread.

#include <string>
#include <string_view>

#include "platform/audio/ogg_decoder.h"

namespace platform {

ClipResult decode_vorbis_with_stb(std::string_view bytes, std::string clip_name,
                                  const std::string& where);

} // namespace platform
