#pragma once
// A player's own music (WAV, FLAC, Ogg Vorbis, Opus, MP3) into a song: its chart written from
// the audio with four tracks, its music stored as Ogg Vorbis.

#include <filesystem>

#include "songs/import/song_importer.h"

namespace tapline::song_import {

bool is_audio_file(const std::filesystem::path& path);

// Music shorter or longer than this is refused: too short to be a song, too long to chart.
inline constexpr double kMinAudioSeconds = 20;
inline constexpr double kMaxAudioSeconds = 15 * 60;

platform::Result<ConvertedSong> convert_audio(const ImportRequest& request,
                                              const ImportProgress& progress);

} // namespace tapline::song_import
