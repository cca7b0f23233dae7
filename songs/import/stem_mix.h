#pragma once
// The stems of a song mixed into one Ogg Vorbis file (libsndfile decodes them, libvorbisenc
// encodes the mix). The same stems give the same bytes.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace tapline::song_import {

struct MixedMusic {
    std::string ogg; // the file's bytes
    double seconds = 0;
};

// Longer music is refused: it is no song (and would not fit in memory on a phone).
inline constexpr double kMaxMusicSeconds = 30 * 60;

// Stems of other sample rates are resampled to the first one's; mono is put in both channels.
// The sum is scaled down only where it would clip. `leadSeconds` of silence go first.
// `progress`, where given, hears how far the mix is (0 to 1) as it goes.
platform::Result<MixedMusic> mix_stems(const std::vector<std::filesystem::path>& stems,
                                       double leadSeconds = 0,
                                       const std::function<void(float)>& progress = {});

} // namespace tapline::song_import
