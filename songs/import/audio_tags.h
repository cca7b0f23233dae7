#pragma once
// The title and artist a music file gives itself, read from its own bytes: Vorbis comments (Ogg
// Vorbis, Opus, FLAC), ID3v2 text frames (MP3) and a RIFF INFO list (WAV). The browser's
// decoder gives no tags, so the page's importer reads them here (the desktop has libsndfile's).

#include <string>
#include <string_view>

namespace tapline::song_import {

struct AudioTags {
    std::string title, artist; // empty where the file names none; ID3's UTF-16 made UTF-8
};

// Any bytes give tags or none; nothing is read past the end.
AudioTags read_audio_tags(std::string_view bytes);

} // namespace tapline::song_import
