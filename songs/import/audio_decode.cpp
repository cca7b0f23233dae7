#include "songs/import/audio_decode.h"

#include <fstream>
#include <string_view>

#include "platform/audio/ogg_probe.h"

namespace tapline::song_import {

namespace {

// The first page of an Ogg stream whose first packet is a Vorbis identification header.
bool is_ogg_vorbis(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[64] = {};
    in.read(head, sizeof head);
    const std::string_view bytes(head, static_cast<std::size_t>(in.gcount()));
    return bytes.substr(0, 4) == "OggS" && bytes.find("\x01vorbis") != std::string_view::npos;
}

} // namespace

platform::Status check_ogg_vorbis(const std::filesystem::path& file) {
    if (!is_ogg_vorbis(file)) return platform::Ok{};
    auto probe = platform::probe_ogg_vorbis(file);
    if (!probe) return probe.error();
    return platform::Ok{};
}

} // namespace tapline::song_import
