#pragma once
// Ogg Vorbis encoding (libvorbisenc, variable bit rate). The output depends only on the input:
// the stream's serial number is fixed, so generated assets are the same on every build.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/result.h"
#include "tools/synth/buffer.h"

namespace tapline::synth {

// Vorbis quality from -0.1 to 1; 0.4 is about 128 kbit/s for stereo.
inline constexpr float kDefaultQuality = 0.4f;

// The bytes of an Ogg Vorbis file holding `audio`. `progress`, where given, hears how much of it
// is encoded (0 to 1) about every second of the sound.
platform::Result<std::string> encode_ogg_vorbis(const Buffer& audio,
                                                float quality = kDefaultQuality,
                                                const std::function<void(float)>& progress = {});
// Encodes into `file`, through a temporary file beside it, so that a failed run leaves no
// half-written file under the final name.
platform::Status write_ogg_vorbis(const std::filesystem::path& file, const Buffer& audio,
                                  float quality = kDefaultQuality);

} // namespace tapline::synth
