/*
 * Imports songs into a data folder by two routes that share import_song: the command line, and a
 * callable handed to the engine's import queue. The command checks its arguments, settles the
 * folder, then takes the paths one by one, printing a JSON line on `out` for each success and a
 * message on `err` for each failure. The queue's route passes progress through and returns the
 * result or the error to its caller.
 */
#include "cli/import_command.h"

#include <chrono>
#include <cmath>
#include <ostream>

#include <nlohmann/json.hpp>

#include "songs/import/song_importer.h"
#include "songs/song_import_queue.h"

namespace fs = std::filesystem;

namespace {

// To `per` parts of one, so that the line shows 238.4 rather than 238.40000000000001.
double rounded(double value, double per) {
    // For example, 3.14159 with `per` 100 becomes 314.159, then 314, then 3.14.
    return std::round(value * per) / per;
}

nlohmann::ordered_json Describe(const tapline::song_import::ImportedSong& song, double seconds) {
    // An ordered_json keeps its keys as inserted, so the order of these statements is the order in
    // the printed line.
    nlohmann::ordered_json line;
    line["song"] = song.info.id;
    line["title"] = song.info.title;
    line["artist"] = song.info.artist;
    line["source"] = song.info.source;
    line["length"] = rounded(song.info.length, 10);
    line["bpm"] = rounded(song.info.bpm, 10);
    line["chart"] = fs::absolute(song.chart).string();
    line["music"] = fs::absolute(song.music).string();
    line["tracks"] = nlohmann::ordered_json::array();
    for (const auto& track : song.tracks)
        line["tracks"].push_back({{"mode", track.mode},
                                  {"notes", track.notes},
                                  {"holds", track.holds},
                                  {"slides", track.slides},
                                  {"spreads", track.spreads}});
    line["seconds"] = rounded(seconds, 100);
    return line;
}

} // namespace

int RunImport(const GameOptions& options, std::ostream& out, std::ostream& err) {
    tapline::song_import::ImportRequest request;
    request.title = options.title;
    request.artist = options.artist;
    const std::vector<fs::path> paths(options.files.begin(), options.files.end());
    if (paths.empty()) {
        err << "tapline import: give one or more song folders, .sm, .ssc or .osu files\n";
        return 2;
    }
    if (paths.size() > 1 && (request.title || request.artist)) {
        err << "tapline import: --title and --artist apply to one path only\n";
        return 2;
    }
    // Settled before the loop, so a missing folder ends with 2 before anything is imported.
    fs::path dataFolder;
    if (options.dataDir) {
        dataFolder = *options.dataDir;
    } else {
        auto folder = PlayerDataFolder();
        if (!folder) {
            err << "tapline import: " << folder.error().message << "\n";
            return 2;
        }
        dataFolder = *folder;
    }

    // A failed path does not stop the others: three paths with one bad one still print two lines,
    // and the exit code is 1.
    int failed = 0;
    for (const fs::path& path : paths) {
        const auto start = std::chrono::steady_clock::now();
        request.path = path;
        auto song = tapline::song_import::import_song(request, dataFolder);
        if (!song) {
            err << "tapline import: " << song.error().message << "\n";
            ++failed;
            continue;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // dump() without an indent stays on one line, and the flush lets a reader see each song as
        // soon as it is done.
        out << Describe(*song, took.count()).dump() << "\n" << std::flush;
    }
    return failed ? 1 : 0;
}

void InstallSongImporter(platform::Engine& engine) {
    engine.module<SongImportQueue>().set_importer(
        [dataFolder = engine.config().data_folder](
            const fs::path& path,
            const SongImportQueue::Progress& progress) -> platform::Result<ImportedMySong> {
            auto song = tapline::song_import::import_song({path, std::nullopt, std::nullopt},
                                                          dataFolder, progress);
            if (!song) return song.error();
            return ImportedMySong{song->info, song->alreadyThere};
        });
}
