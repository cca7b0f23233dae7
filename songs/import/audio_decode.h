#pragma once
// Reading the audio files an import takes. On the desktop libsndfile decodes them; in the
// browser the page decodes each with the browser's own decoder before the import starts and
// leaves its samples beside it (see page_decoded_path), since the browser's decoder cannot be
// reached from the importer's thread.

#include <filesystem>

#include "platform/result.h"
#include "songs/import/audio_analysis.h"
#include "tools/synth/buffer.h"

namespace tapline::song_import {

// An Ogg Vorbis file checked whole by the game's own probe (anything else passes): a damaged
// one is refused with the probe's message, the same on every platform.
platform::Status check_ogg_vorbis(const std::filesystem::path& file);

// The file as stereo at its own rate (mono is put in both channels). Errors name the file.
platform::Result<synth::Buffer> decode_stereo(const std::filesystem::path& file);

// Where the page leaves the samples it decoded from `file`: the same path under /decoded.
// The file holds "TLPCM1\0\0", the channel count and the rate (32-bit each), the frame count
// (64-bit), then each channel's float samples in turn, all little-endian.
std::filesystem::path page_decoded_path(const std::filesystem::path& file);

} // namespace tapline::song_import
