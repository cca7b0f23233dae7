/*
 * Adds one command to the script runner: it finds the lobby's song list by path, looks up the row
 * showing the given song id and scrolls it to the middle, returning an Error if the argument, the
 * list or the song does not fit.
 */
#include "scenes/lobby_commands.h"

#include <string>

#include "lobby/song_list_scroll.h"

using platform::Error;
using platform::ScriptRunner;
using platform::Status;

namespace {

constexpr const char* kSongListPath = "Canvas/Lobby/SongList";

} // namespace

void AddLobbyCommands(ScriptRunner& runner) {
    runner.add_command(
        "scroll-song", [](const ScriptRunner::Arguments& a, ScriptRunner& r) -> Status {
            if (a.size() != 1) return Error{"usage: scroll-song ID"};
            auto id = ScriptRunner::parse_count(a[0], "ID");
            if (!id) return id.error();
            platform::Object* view = r.engine().find_object(kSongListPath);
            SongListScroll* list = view ? view->get_component<SongListScroll>() : nullptr;
            // An existing but hidden list is refused just like a missing one.
            if (!list || !view->active_in_hierarchy())
                return Error{"scroll-song: the lobby's song list (" + std::string(kSongListPath) +
                             ") is not shown"};
            // A song's row is found by the song it shows, whichever tab is on.
            int index = -1;
            // A null list or entry is skipped. The loop runs on after a match, so the last of two
            // equal ids wins.
            if (list->dataList)
                for (std::size_t i = 0; i < list->dataList->size(); ++i)
                    if ((*list->dataList)[i] && (*list->dataList)[i]->id == *id)
                        index = static_cast<int>(i);
            if (index < 0)
                return Error{"scroll-song: song " + a[0] + " is not in the list shown (" +
                             std::to_string(list->DataCount()) + " songs)"};
            list->MoveScrollByIndex(index, false, 0, MoveScrollIndexType::Center);
            return platform::Ok{};
        });
}
