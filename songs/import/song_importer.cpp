/*
 * Converts a chart and its audio into a record, a chart text and one music file, and stores the
 * three in a folder named by an id. convert_song sends plain audio files to convert_audio; for the
 * rest, read_source picks the reader for the format, which fills a Source with the song, its stems
 * and its input files. The song is then reduced to one column and checked before the stems are
 * mixed. import_song runs that conversion, compares the result with what is stored under the id,
 * and writes only where something differs.
 */
#include "songs/import/song_importer.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

#include "platform/sha256.h"
#include "songs/check_chart.h"
#include "songs/import/audio_import.h"
#include "songs/import/fof_song.h"
#include "songs/import/osu_beatmap.h"
#include "songs/import/stem_mix.h"
#include "songs/import/stepmania.h"
#include "songs/import/text.h"

namespace tapline::song_import {
namespace {

namespace fs = std::filesystem;

// What a path holds, before it becomes one column.
struct Source {
    std::string kind; // fof, sm, osu
    HumanSong song;
    std::vector<fs::path> inputs; // every file the song is made of, in a fixed order: its id
    std::vector<fs::path> stems;
};

std::string extension_of(const fs::path& path) {
    return lower(path.extension().string());
}

// The size is checked before the buffer is made, so an oversized file costs no memory. An empty
// file is a success with an empty string.
platform::Result<std::string> read_file(const fs::path& file, std::uintmax_t limit) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return platform::make_error(file.string(), "not a file");
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return platform::make_error(file.string(), ec.message());
    if (size > limit)
        return platform::make_error(file.string(), "larger than " + std::to_string(limit >> 20) +
                                                       " MB: too large to be a song's file");
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A file that shrank since its size was taken ends the read early, which sets the fail bit and
    // gives an error rather than a tail of zero bytes.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        return platform::make_error(file.string(), "cannot be read");
    return bytes;
}

// The entry of `folder` named `name`, whatever its case (songs come from systems that ignore it).
std::optional<fs::path> find_beside(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    std::optional<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string entryName = entry.path().filename().string();
        if (!iequals(entryName, name)) continue;
        // The exact spelling wins over another case of it.
        if (!found || entryName == name) found = entry.path();
    }
    return found;
}

// The extension is compared as given, so it must be lower case with its dot. The sort gives a
// fixed order, on which the choice of the first chart and the digest of a beatmap set depend.
std::vector<fs::path> files_with_extension(const fs::path& folder, std::string_view ext) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && extension_of(entry.path()) == ext)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Turns an audio name from a chart into a path in the chart's own folder. Names that fail
// is_plain_file_name are refused before the folder is searched; the returned path has the spelling
// on disk, which can differ in case.
platform::Result<fs::path> audio_beside(const fs::path& chart, const std::string& name) {
    if (name.empty()) return platform::make_error(chart.string(), "names no audio file");
    if (!is_plain_file_name(name))
        return platform::make_error(chart.string(), "the audio name " +
                                                        platform::quote_for_message(name) +
                                                        " points outside the song's folder");
    auto found = find_beside(chart.parent_path(), name);
    if (!found)
        return platform::make_error(chart.string(), "names the audio " +
                                                        platform::quote_for_message(name) +
                                                        ", which is not beside it");
    return *found;
}

// song.ini is optional, but is read before the notes because its delay goes into their reader.
// Where both kinds of notes are there, notes.mid is used and notes.chart is not read.
platform::Result<Source> read_fof_folder(const fs::path& folder) {
    Source source;
    source.kind = "fof";
    const auto ini = find_beside(folder, "song.ini");
    const auto mid = find_beside(folder, "notes.mid");
    const auto chart = find_beside(folder, "notes.chart");
    SongIni values;
    if (ini) {
        auto text = read_file(*ini, kMaxChartBytes);
        if (!text) return text.error();
        auto read = read_song_ini(*text, ini->string());
        if (!read) return read.error();
        values = std::move(*read);
        source.inputs.push_back(*ini);
    }
    const fs::path notes = mid ? *mid : *chart;
    auto bytes = read_file(notes, kMaxChartBytes);
    if (!bytes) return bytes.error();
    auto song = mid ? read_fof_midi(*bytes, notes.string(), values.delay_seconds())
                    : read_fof_chart(*bytes, notes.string(), values.delay_seconds());
    if (!song) return song.error();
    source.song = std::move(*song);
    source.inputs.push_back(notes);
    // A title or artist in song.ini replaces the one from the notes file. For the charter it is
    // the other way round: song.ini only fills a gap, and charter is tried before frets.
    if (!values.get("name").empty()) source.song.title = values.get("name");
    if (!values.get("artist").empty()) source.song.artist = values.get("artist");
    for (const char* key : {"charter", "frets"})
        if (source.song.charter.empty()) source.song.charter = values.get(key);

    if (!source.song.audio.empty()) {
        // A .chart names its streams: each must be there.
        for (const std::string& name : source.song.audio) {
            auto stem = audio_beside(notes, name);
            if (!stem) return stem.error();
            // Two names can lead to one file, for instance when they differ only in case. Mixing
            // it twice would double its level.
            if (std::find(source.stems.begin(), source.stems.end(), *stem) == source.stems.end())
                source.stems.push_back(*stem);
        }
    } else {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (is_fof_stem(entry.path().filename().string())) source.stems.push_back(entry.path());
        // The order decides which stem sets the sample rate of the mix and how the digest comes
        // out, so it must not follow the directory's.
        std::sort(source.stems.begin(), source.stems.end());
    }
    if (source.stems.empty())
        return platform::make_error(folder.string(),
                                    "no audio stems (song.ogg, guitar.ogg, rhythm.ogg, ...)");
    source.inputs.insert(source.inputs.end(), source.stems.begin(), source.stems.end());
    return source;
}

platform::Result<Source> read_simfile_path(const fs::path& file) {
    auto text = read_file(file, kMaxChartBytes);
    if (!text) return text.error();
    auto song = read_simfile(*text, file.string(),
                             extension_of(file) == ".ssc" ? SimfileKind::Ssc : SimfileKind::Sm);
    if (!song) return song.error();
    Source source;
    source.kind = "sm";
    source.song = std::move(*song);
    auto audio = audio_beside(file, source.song.audio.empty() ? "" : source.song.audio.front());
    if (!audio) return audio.error();
    source.stems = {*audio};
    source.inputs = {file, *audio};
    return source;
}

// A beatmap and the other difficulties beside it that play the same audio.
platform::Result<Source> read_beatmap_path(const fs::path& file) {
    auto text = read_file(file, kMaxChartBytes);
    if (!text) return text.error();
    auto first = read_osu(*text, file.string());
    if (!first) return first.error();
    const std::string audioName = first->audio.empty() ? "" : first->audio.front();
    auto audio = audio_beside(file, audioName);
    if (!audio) return audio.error();

    Source source;
    source.kind = "osu";
    source.song = *first;
    // The loop below goes through the .osu files of the folder, this one included, so keeping its
    // track here would add it twice.
    source.song.tracks.clear();
    for (const fs::path& map : files_with_extension(file.parent_path(), ".osu")) {
        auto mapText = map == file ? text : read_file(map, kMaxChartBytes);
        if (!mapText) continue;
        auto other = read_osu(*mapText, map.string());
        if (!other || other->audio.empty() || !iequals(other->audio.front(), audioName)) continue;
        HumanTrack track = std::move(other->tracks.front());
        // Ordered by how many notes a second they ask for.
        const double span = track.notes.back().time - track.notes.front().time + 1.0;
        // 300 notes from 10 s to 109 s give a span of 100 and a rank of 3. The added second keeps
        // a map with a single note from dividing by zero.
        track.rank = static_cast<double>(track.notes.size()) / span;
        source.song.tracks.push_back(std::move(track));
        // Each accepted map is hashed, in name order, so picking another difficulty of the same
        // set gives the same id, and adding a difficulty gives a new one.
        source.inputs.push_back(map);
    }
    source.stems = {*audio};
    source.inputs.push_back(*audio);
    return source;
}

platform::Result<Source> read_source(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return platform::make_error(path.string(), "does not exist");
    if (fs::is_directory(path, ec)) {
        if (find_beside(path, "notes.mid") || find_beside(path, "notes.chart"))
            return read_fof_folder(path);
        // .ssc comes before .sm: where a song has both, the .ssc can give charts timing of their
        // own. Of several files with one extension, the first by name is read.
        for (const char* ext : {".ssc", ".sm"})
            if (auto found = files_with_extension(path, ext); !found.empty())
                return read_simfile_path(found.front());
        if (auto found = files_with_extension(path, ".osu"); !found.empty())
            return read_beatmap_path(found.front());
        return platform::make_error(path.string(),
                                    "no chart here (notes.mid, notes.chart, .sm, .ssc or .osu)");
    }
    const std::string ext = extension_of(path);
    if (ext == ".sm" || ext == ".ssc") return read_simfile_path(path);
    if (ext == ".osu") return read_beatmap_path(path);
    if (ext == ".mid" || ext == ".chart" || ext == ".ini")
        return read_fof_folder(path.parent_path());
    return platform::make_error(path.string(),
                                "not a song folder, a .sm, .ssc or .osu chart, or a music file");
}

// Hashes the kind, then the lower-case name, size and bytes of each input. Folder names stay out,
// so a song moved elsewhere keeps its digest. The size marks where one file's bytes end and the
// next name starts. A change to this layout gives songs already imported new ids.
platform::Result<std::string> digest_of(const Source& source) {
    platform::Sha256 hash;
    hash.update("tapline import 1\n" + source.kind + "\n");
    for (const fs::path& input : source.inputs) {
        auto bytes = read_file(input, kMaxStemBytes);
        if (!bytes) return bytes.error();
        hash.update(lower(input.filename().string()) + "\n" + std::to_string(bytes->size()) + "\n");
        hash.update(*bytes);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t byte : hash.finish()) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

platform::Status write_bytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is buffered, so a full disk shows in the check after it and is not lost
    // in the destructor.
    out.close();
    if (!out) return platform::make_error(file.string(), "cannot be written");
    return platform::Ok{};
}

bool same_bytes(const fs::path& file, std::string_view bytes) {
    auto existing = read_file(file, kMaxStemBytes);
    return existing && *existing == bytes;
}

// A hidden folder beside the songs, unique to this import.
fs::path staging_folder(const fs::path& songs, const std::string& id) {
    // The process id keeps two programs apart, and the atomic counter two imports in one program,
    // even on different threads. The folder sits in songs so that the later rename stays within
    // one file system.
    static std::atomic<int> counter{0};
    return songs /
           (".import-" + id + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

// Removes its folder when it goes out of scope, which cleans up on an early return; clearing the
// path calls that off. The error code keeps a file system error from throwing out of the
// destructor.
struct Staged {
    fs::path folder;
    ~Staged() {
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
};

} // namespace

// Progress is 0.1 after reading and 0.2 after hashing, and the mix fills the stretch to 0.9: half
// a mix reports 0.55.
platform::Result<ConvertedSong> convert_song(const ImportRequest& request,
                                             const ImportProgress& progress) {
    auto report = [&](float done) {
        if (progress) progress(done);
    };
    const std::string where = request.path.string();
    if (is_audio_file(request.path)) return convert_audio(request, progress);
    auto source = read_source(request.path);
    if (!source) return source.error();
    report(0.1f);
    auto converted = to_one_column(source->song);
    if (!converted) return platform::make_error(where, converted.error().message);
    // The chart is checked in the text form that gets stored, so the check covers the writing of
    // it too.
    const std::string text = chart_text(converted->chart);
    const ChartCheck check = read_and_check_chart(text, "chart.json");
    if (check.has_error())
        return platform::make_error(where, "the converted chart is refused: " +
                                               format_diagnostic(check.diagnostics.front()));
    // Only the input files are hashed, so a requested title or artist changes the record but not
    // the id.
    auto digest = digest_of(*source);
    if (!digest) return digest.error();
    report(0.2f);
    auto music =
        mix_stems(source->stems, converted->lead, [&](float done) { report(0.2f + 0.7f * done); });
    if (!music) return platform::make_error(where, music.error().message);
    report(0.9f);

    ImportedSongInfo info;
    // Eight hex digits hold 32 bits, few enough for two songs to share; the whole digest stays in
    // the record so that import_song can tell them apart.
    info.id = digest->substr(0, 8);
    const fs::path fallback =
        fs::is_directory(request.path) ? request.path.filename() : request.path.stem();
    // A requested title wins even when it is empty; an empty title in the chart falls back to the
    // path's name. The artist has no such fallback and can stay empty.
    info.title = request.title                 ? *request.title
                 : !source->song.title.empty() ? source->song.title
                                               : to_utf8(fallback.string());
    info.artist = request.artist ? *request.artist : source->song.artist;
    info.source = source->kind;
    // Notes can end after the music, so the longer of the two counts. Rounding is to the
    // millisecond: 123.45678 becomes 123.457.
    info.length = std::round(std::max(music->seconds, converted->lastNoteEnd) * 1000) / 1000;
    info.bpm = std::round(source->song.bpm * 1000) / 1000;
    info.charter = source->song.charter;
    info.remarks = source->song.remarks;
    info.remarks.insert(info.remarks.end(), converted->remarks.begin(), converted->remarks.end());
    info.digest = *digest;
    return ConvertedSong{std::move(info), text, std::move(music->ogg), converted->counts};
}

platform::Result<ImportedSong> import_song(const ImportRequest& request, const fs::path& dataFolder,
                                           const ImportProgress& progress) {
    auto song = convert_song(request, [&](float done) {
        if (progress) progress(done * 0.95f);
    });
    if (!song) return song.error();
    const ImportedSongInfo& info = song->info;
    const std::string& text = song->chartText;
    const std::string where = request.path.string();
    const std::string infoText = platform::to_record_json(info).dump(1) + "\n";

    std::error_code ec;
    const fs::path songs = dataFolder / imported_song_files::Folder;
    fs::create_directories(songs, ec);
    if (ec) return platform::make_error(songs.string(), "cannot be made: " + ec.message());
    const fs::path target = songs / info.id;
    ImportedSong result{info, target / imported_song_files::Chart,
                        target / imported_song_files::Music, song->tracks, false};

    if (fs::exists(target / imported_song_files::Info, ec)) {
        auto existing = read_file(target / imported_song_files::Info, kMaxChartBytes);
        // Parsing with exceptions off turns damaged JSON into a discarded value instead of a
        // throw. A record that cannot be read skips the digest comparison.
        auto record =
            existing ? platform::from_record_json<ImportedSongInfo>(
                           nlohmann::ordered_json::parse(*existing, nullptr, false), "song.json")
                     : platform::Result<ImportedSongInfo>(existing.error());
        if (record && record->digest != info.digest)
            return platform::make_error(where, "another song has the id " + info.id);
        // All three files have to match byte for byte. A new title, or a missing music file, falls
        // through and the song is stored again.
        if (existing && *existing == infoText && same_bytes(result.chart, text) &&
            same_bytes(result.music, song->music)) {
            result.alreadyThere = true;
            if (progress) progress(1.0f);
            return result;
        }
    }

    Staged staged{staging_folder(songs, info.id)};
    // A dead process with the same id and counter can have left this folder, and create_directory
    // returns false for one that exists.
    fs::remove_all(staged.folder, ec);
    if (!fs::create_directory(staged.folder, ec))
        return platform::make_error(staged.folder.string(), "cannot be made: " + ec.message());
    for (auto [name, bytes] : {std::pair{imported_song_files::Chart, std::string_view(text)},
                               std::pair{imported_song_files::Music, std::string_view(song->music)},
                               std::pair{imported_song_files::Info, std::string_view(infoText)}})
        if (auto written = write_bytes(staged.folder / name, bytes); !written)
            return written.error();

    // An older import of the same song (another title, an older converter) gives way.
    Staged old;
    if (fs::exists(target, ec)) {
        // A folder cannot be renamed over one that has files in it, so the stored song moves aside
        // first; the counter gives it a name different from the staged one.
        old.folder = staging_folder(songs, info.id);
        fs::rename(target, old.folder, ec);
        if (ec) return platform::make_error(target.string(), "cannot be replaced: " + ec.message());
    }
    fs::rename(staged.folder, target, ec);
    if (ec) return platform::make_error(target.string(), "cannot be written: " + ec.message());
    // The files now belong to target, so the destructor is left without a path to remove.
    staged.folder.clear();
    if (progress) progress(1.0f);
    return result;
}

} // namespace tapline::song_import
