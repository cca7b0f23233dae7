#pragma once
// A quick look at a file that should hold Ogg Vorbis, without decoding its audio: whether it
// starts with the three Vorbis headers a decoder accepts, and whether its last page ends the
// file and closes its stream (a body cut short fails here). The pages read at the end must also
// fit what comes before them: their sequence numbers need that many pages in the bytes between,
// and their sample position that many packets (headers spliced onto the last pages fail here). It
// reads the headers and the last pages only, so a large file of something else costs a few
// kilobytes, not its size. A damaged page in the middle is left for the decoder to find. Safe to
// call on any thread.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/result.h"

namespace platform {

struct OggVorbisProbe {
    int channels = 0;
    long sample_rate = 0;
    std::uintmax_t bytes = 0;
};

// Errors begin with `where` (the file's path when empty) and give the reason: "not found",
// "not an Ogg file", "not an Ogg Vorbis stream", "damaged Vorbis header", "truncated", ...
Result<OggVorbisProbe> probe_ogg_vorbis(const std::filesystem::path& file,
                                        const std::string& where = {});

} // namespace platform
