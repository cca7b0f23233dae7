#pragma once
// Ogg Vorbis decoding into clips. The whole file is checked page by page before it is decoded,
// so a file cut short or damaged gives an error instead of a clip that silently ends early.
// Errors name the file and the reason ("not found", "not an Ogg file", "truncated", ...).
// Safe to call on any thread.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/audio_clip.h"
#include "platform/result.h"

namespace platform {

using ClipResult = Result<std::shared_ptr<const AudioClip>>;

// Longest sound accepted, so a damaged length field cannot ask for unbounded memory.
inline constexpr double kMaxClipSeconds = 60.0 * 60.0;

ClipResult decode_ogg_file(const std::filesystem::path& file, std::string clip_name);
// The bytes of an Ogg Vorbis file; `where` names them in errors.
ClipResult decode_ogg_memory(std::string_view bytes, std::string clip_name,
                             const std::string& where);

} // namespace platform
