// The page's importer, run in a Web Worker (web/import_worker.js) so that the analysis never
// holds up the game: the same importer as the desktop's `tapline import`, over the files the
// player picked, which the worker has put under /in (and the page's decoded audio under
// /decoded). Each song is stored under /out/songs/ID/ for the page to move into the game's
// data folder.

#include <emscripten.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "songs/import/picked_songs.h"
#include "songs/import/song_importer.h"

namespace {

namespace fs = std::filesystem;

// clang-format off
EM_JS(void, tapline_post_progress, (double done), {
    postMessage({progress: done});
});
// clang-format on

nlohmann::ordered_json describe(const tapline::song_import::ImportedSong& song) {
    nlohmann::ordered_json line;
    line["song"] = song.info.id;
    line["title"] = song.info.title;
    line["artist"] = song.info.artist;
    line["source"] = song.info.source;
    line["length"] = std::round(song.info.length * 10) / 10;
    line["bpm"] = std::round(song.info.bpm * 10) / 10;
    line["tracks"] = nlohmann::ordered_json::array();
    for (const auto& track : song.tracks)
        line["tracks"].push_back({{"mode", track.mode},
                                  {"notes", track.notes},
                                  {"holds", track.holds},
                                  {"slides", track.slides},
                                  {"spreads", track.spreads}});
    return line;
}

std::string g_answer;

} // namespace

// {"songs": [one object a song, as `tapline import` prints], "problems": ["one line", ...]}
extern "C" EMSCRIPTEN_KEEPALIVE const char* tapline_import_picked() {
    nlohmann::ordered_json answer = {{"songs", nlohmann::ordered_json::array()},
                                     {"problems", nlohmann::ordered_json::array()}};
    const std::vector<fs::path> paths = tapline::song_import::songs_among("/in");
    if (paths.empty())
        answer["problems"].push_back("The picked files hold no song: pick a song folder, a "
                                     ".sm, .ssc or .osu file with its audio, or a music file.");
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const double share = 1.0 / static_cast<double>(paths.size());
        tapline::song_import::ImportRequest request;
        request.path = paths[i];
        auto song = tapline::song_import::import_song(request, "/out", [&](float done) {
            tapline_post_progress((static_cast<double>(i) + done) * share);
        });
        // Paths are shown as the player picked them, without the worker's folder.
        if (song) {
            answer["songs"].push_back(describe(*song));
        } else {
            std::string line = song.error().message;
            for (std::size_t at; (at = line.find("/in/")) != std::string::npos;)
                line.erase(at, 4);
            answer["problems"].push_back(line);
        }
    }
    g_answer = answer.dump();
    return g_answer.c_str();
}

int main() {
    return 0;
}
