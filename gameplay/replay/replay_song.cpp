/*
 * Turns a replay's header into a song ready to play: look up the name, get the chart text, check
 * its hash, parse it, check the track. The song is written to only after all of these pass, so a
 * failure leaves the catalogue's entry and `standIn` as they were. On success a catalogue song is
 * changed in place, not copied, and keeps the new chart after the call.
 */
#include "gameplay/replay/replay_song.h"

#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/sha256.h"
#include "songs/game_data_manager.h"
#include "songs/imported_song.h"
#include "songs/song_data.h"

using platform::Error;

platform::Result<SongData*> FindReplaySong(const ReplayHeader& header,
                                           const std::optional<ReplayChart>& chart,
                                           std::unique_ptr<SongData>& standIn,
                                           const std::string& where) {
    SongData* song = nullptr;
    // The loop runs on after a match, so of two entries with one name the later is used.
    for (const auto& entry : GameDataManager::Instance().songDataList)
        if (entry && entry->name == header.song) song = entry.get();
    const std::string title = platform::quote_for_message(header.song);
    if (!song && !chart)
        return Error{where + ": the song " + title +
                     " is not in the song catalogue (give its chart with --chart)"};

    std::string text, textWhere;
    // Without a given chart `song` cannot be null here, as the check above has returned.
    if (chart) {
        text = chart->text;
        textWhere = chart->where;
    } else {
        // Where the game loads the chart: the catalogue's resource, or a song of the player's
        // own from its folder.
        textWhere = song->IsMySong()
                        ? (song->mySongFolder / tapline::imported_song_files::Chart).string()
                        : "Data/Note/" + song->name;
        auto loaded = song->IsMySong()
                          ? platform::read_file(textWhere)
                          : platform::Engine::current().resources().load_text(textWhere);
        if (!loaded)
            return Error{where + ": the chart of " + title +
                         " cannot be read: " + loaded.error().message};
        text = std::move(*loaded);
    }
    // Hashed as raw text before parsing, so even a changed line ending is refused.
    const std::string hash = platform::sha256_hex(text);
    if (hash != header.chartSha256)
        return Error{where + ": the chart " + textWhere +
                     " is not the one this replay was played on "
                     "(SHA-256 " +
                     hash + ", the replay's " + header.chartSha256 + ")"};
    auto parsed = tapline::read_chart(text, textWhere);
    if (!parsed) return Error{where + ": " + parsed.error().message};
    // Tracks count from 0: with 3 tracks, 2 passes and 3 is refused.
    if (header.track >= static_cast<int>(parsed->chart.tracks.size()))
        return Error{where + ": the chart " + textWhere + " has no track " +
                     std::to_string(header.track)};
    // The caller's `standIn` owns this record, so the returned pointer is good only while that
    // lives.
    if (!song) {
        SongSheetData row;
        row.id = 0;
        row.name = header.song;
        standIn = std::make_unique<SongData>(row);
        song = standIn.get();
    }
    song->trackData = std::move(parsed->chart);
    song->chartSha256 = hash;
    return song;
}
