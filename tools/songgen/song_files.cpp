/*
 * Turns song descriptions into files on disk: chart JSON inside the assets folder and Ogg Vorbis
 * music below an output folder. Both batch writers load the whole descriptions folder first, then
 * take the songs in order and stop at the first error, so files finished earlier in the run stay.
 * Music for one song or for a folder goes through the same steps, which drop the copy at the other
 * place only once the new one is written. Charts and music both start from arrange(song), which
 * ties the notes to the sound.
 */
#include "tools/songgen/song_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>

#include "songs/music_object_name.h"
#include "tools/songgen/arrangement.h"
#include "tools/songgen/chart_writer.h"
#include "tools/songgen/render.h"
#include "tools/synth/ogg_writer.h"

namespace tapline::songgen {

namespace fs = std::filesystem;

namespace {

// A description's name is checked when it is read; a record made in code is checked here,
// before any path is built from it.
platform::Status check_name(const SongDescription& song) {
    // Only success or failure matters here; the object names are dropped, and the error is
    // reported against the description's file.
    if (auto names = tapline::object_name_for(song.name); !names)
        return platform::make_error(song.file, names.error().message);
    return platform::Ok{};
}

// Flips the place in a copy and asks music_file() again, so both paths follow one rule: a Shipped
// song yields OUT/bucket/Music/NAME.ogg.
fs::path other_music_file(const fs::path& out, const SongDescription& song) {
    SongDescription elsewhere = song;
    elsewhere.music = song.music == MusicPlace::Shipped ? MusicPlace::Cloud : MusicPlace::Shipped;
    return music_file(out, elsewhere);
}

// Writes to a ".part" file in the same folder and renames it over the target, so a failed write
// leaves the old file as it was.
platform::Status write_text(const fs::path& file, const std::string& text) {
    fs::path part = file;
    part += ".part";
    {
        std::ofstream stream(part, std::ios::binary | std::ios::trunc);
        if (!stream)
            return platform::make_error(part.string(),
                                        std::string("cannot create: ") + std::strerror(errno));
        stream << text;
        // Flushing brings out errors in buffered text, such as a full disk, before the rename. The
        // end of the block then closes the stream, since some platforms refuse to rename an open
        // file.
        if (!stream.flush()) return platform::make_error(part.string(), "write failed");
    }
    std::error_code ec;
    fs::rename(part, file, ec);
    if (ec) return platform::make_error(file.string(), "cannot replace: " + ec.message());
    return platform::Ok{};
}

platform::Status make_folder(const fs::path& folder) {
    std::error_code ec;
    // An existing folder is no error here, so repeated runs pass.
    fs::create_directories(folder, ec);
    if (ec)
        return platform::make_error(folder.string(), "cannot create the folder: " + ec.message());
    return platform::Ok{};
}

platform::Status render_into(const SongDescription& song, const fs::path& out, std::ostream& log) {
    if (auto named = check_name(song); !named) return named;
    const fs::path file = music_file(out, song);
    if (auto made = make_folder(file.parent_path()); !made) return made;
    const synth::Buffer audio = render_song(arrange(song));
    if (auto written = synth::write_ogg_vorbis(file, audio); !written) return written;
    std::error_code ignored;
    // Usually there is nothing to remove, and a failure here does not fail the song.
    fs::remove(other_music_file(out, song), ignored);
    log << "  " << file.string() << " (" << static_cast<int>(audio.seconds()) << " s)\n";
    return platform::Ok{};
}

} // namespace

fs::path descriptions_folder(const fs::path& assets) {
    return assets / "Songs";
}

fs::path chart_file(const fs::path& assets, const SongDescription& song) {
    return assets / "Data" / "Note" / (song.name + ".json");
}

fs::path music_file(const fs::path& out, const SongDescription& song) {
    const fs::path folder =
        song.music == MusicPlace::Shipped ? out / "Music" : out / "bucket" / "Music";
    return folder / (song.name + ".ogg");
}

std::string chart_text(const SongDescription& song) {
    if (song.tracks.empty()) return {};
    return chart_json(write_chart(song, arrange(song)));
}

platform::Status write_charts(const fs::path& assets, std::ostream& log) {
    auto songs = load_descriptions(descriptions_folder(assets));
    if (!songs) return songs.error();
    if (auto made = make_folder(assets / "Data" / "Note"); !made) return made;
    for (const SongDescription& song : *songs) {
        // No chart is written for a song without tracks, and a JSON file already there is left
        // alone.
        if (song.tracks.empty()) continue;
        if (auto named = check_name(song); !named) return named;
        const GeneratedChart chart = write_chart(song, arrange(song));
        if (auto written = write_text(chart_file(assets, song), chart_json(chart)); !written)
            return written;
        log << "  " << chart_file(assets, song).string() << ":";
        for (const ChartTrack& track : chart.tracks)
            log << " " << mode_name(track.difficulty) << " " << track.notes.size();
        log << "\n";
    }
    return platform::Ok{};
}

platform::Status write_music(const fs::path& assets, const fs::path& out, std::ostream& log) {
    auto songs = load_descriptions(descriptions_folder(assets));
    if (!songs) return songs.error();
    for (const SongDescription& song : *songs)
        if (auto done = render_into(song, out, log); !done) return done;
    return platform::Ok{};
}

platform::Status write_song_music(const fs::path& description, const fs::path& out,
                                  std::ostream& log) {
    auto song = load_description(description);
    if (!song) return song.error();
    return render_into(*song, out, log);
}

} // namespace tapline::songgen
