/*
 * Hands songs already stored on disk to MySongImport as finished imports. For each id it reads,
 * parses and converts the song's info file, then passes on either the song or the first error met.
 * One bad song does not stop the rest, and the page's own problem lines follow last.
 */
#include "scenes/my_songs_import.h"

#include "lobby/my_song_import.h"
#include "platform/resources.h"
#include "songs/imported_song.h"

void MySongsImported(platform::Engine& engine, const std::vector<std::string>& songIds,
                     const std::vector<std::string>& problems) {
    if (!MySongImport::HasInstance()) return;
    MySongImport& import = MySongImport::Instance();
    namespace files = tapline::imported_song_files;
    for (const std::string& id : songIds) {
        if (!tapline::is_imported_song_id(id)) continue;
        const auto file = engine.config().data_folder / files::Folder / id / files::Info;
        auto text = platform::read_file(file);
        // A failed step hands its error to the next result, so the one test of info below reports
        // a failed read, parse or conversion alike.
        auto json = text ? platform::parse_json(*text, file.string())
                         : platform::Result<nlohmann::ordered_json>(text.error());
        auto info = json ? platform::from_record_json<tapline::ImportedSongInfo>(*json, id)
                         : platform::Result<tapline::ImportedSongInfo>(json.error());
        if (!info) {
            import.OnImportFinished({file, info.error()});
            continue;
        }
        import.OnImportFinished({file, ImportedMySong { std::move(*info), false }});
    }
    for (const std::string& problem : problems)
        import.OnImportFinished({{}, platform::Error { problem }});
}
