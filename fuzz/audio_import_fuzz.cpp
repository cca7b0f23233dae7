// A player's own music through the whole import: the file decoded (libsndfile: WAV, FLAC, Ogg
// Vorbis, Opus, MP3), and where it is a song, analysed, charted, encoded and stored. Any bytes
// give a song or one line naming the file; a refused file leaves nothing in the data folder; a
// song stored has four tracks of a chart the game accepts and music the game can play.

#include <fstream>

#include "fuzz_support.h"
#include "platform/audio/ogg_decoder.h"
#include "platform/resources.h"
#include "songs/check_chart.h"
#include "songs/import/song_importer.h"

namespace {

namespace fs = std::filesystem;

// The importer goes by the file's name; the decoder by what the file holds. The name follows
// the bytes where they say what they are, so mutations of each kind keep their decoder.
std::string extension_for(std::string_view bytes) {
    if (bytes.substr(0, 4) == "fLaC") return ".flac";
    if (bytes.substr(0, 4) == "OggS")
        return bytes.substr(0, 64).find("OpusHead") != std::string_view::npos ? ".opus" : ".ogg";
    if (bytes.substr(0, 3) == "ID3" ||
        (bytes.size() > 1 && static_cast<unsigned char>(bytes[0]) == 0xff))
        return ".mp3";
    return ".wav";
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_readers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tapline::song_import;
    const std::string_view bytes = fuzz::text(data, size);
    const fs::path folder = fuzz::scratch_folder() / "audio";
    const fs::path dataFolder = folder / "data";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(dataFolder, ec);
    const fs::path file = folder / ("music" + extension_for(bytes));
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

    auto song = import_song({file, std::nullopt, std::nullopt}, dataFolder);
    const fs::path songs = dataFolder / tapline::imported_song_files::Folder;
    if (!song) {
        const std::string& message = song.error().message;
        FUZZ_CHECK(message.find(file.filename().string()) != std::string::npos);
        FUZZ_CHECK(message.find('\n') == std::string::npos);
        FUZZ_CHECK(entries(songs).empty());
        return 0;
    }
    FUZZ_CHECK(song->tracks.size() == 4);
    FUZZ_CHECK(entries(songs) == std::vector<std::string>{song->info.id});
    auto chart = platform::read_file(song->chart);
    FUZZ_CHECK(chart.ok());
    FUZZ_CHECK(!tapline::read_and_check_chart(*chart, "chart.json").has_error());
    auto music = platform::read_file(song->music);
    FUZZ_CHECK(music.ok());
    FUZZ_CHECK(platform::load_ogg_memory(*music, "music", "music.ogg").ok());
    return 0;
}
