#pragma once
// Where a song's music lives, in the cloud bucket and in the device cache: the only way from a
// song name to those names.
//
//   auto names = object_name_for("Let's Trap");  // "Music/Let%27s%20Trap.ogg", "Let's Trap.ogg"
//   if (!names) return report(names.error().message);
//
// Header-only, so that the asset generator, which links only the engine core, names the files it
// writes exactly as the game looks for them.

#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/services/cloud_storage.h"

namespace tapline {

struct ObjectName {
    std::string object_path; // "Music/Let%27s%20Trap.ogg", URL-encoded
    std::string file_name;   // "Let's Trap.ogg", safe as one file name
};

inline constexpr std::string_view kMusicFolder = "Music";
inline constexpr std::string_view kMusicExtension = ".ogg";
// Leaves room for the extension and ".part" within the usual 255-byte file name limit.
inline constexpr std::size_t kMaxSongNameBytes = 200;

// Refuses names that are empty, too long, or that hold a path separator ('/' or '\\'), "..", a
// control character or NUL.
inline platform::Result<ObjectName> object_name_for(std::string_view song_name) {
    using platform::make_error;
    const std::string where = "song name " + platform::quote_for_message(song_name);
    if (song_name.empty()) return make_error(where, "is empty");
    if (song_name.size() > kMaxSongNameBytes)
        return make_error(where, "is longer than " + std::to_string(kMaxSongNameBytes) + " bytes");
    if (song_name.find_first_of("/\\") != std::string_view::npos)
        return make_error(where, "contains a path separator");
    if (song_name.find("..") != std::string_view::npos) return make_error(where, "contains \"..\"");
    for (unsigned char c : song_name)
        if (c < 0x20 || c == 0x7F) return make_error(where, "contains a control character");
    ObjectName names;
    names.object_path = std::string(kMusicFolder) + "/" + platform::percent_encode(song_name) +
                        std::string(kMusicExtension);
    names.file_name = std::string(song_name) + std::string(kMusicExtension);
    return names;
}

} // namespace tapline
