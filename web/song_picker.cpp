#include "web/song_picker.h"

#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/services/file_picker.h"
#include "scenes/my_songs_import.h"

namespace {

platform::Engine* g_engine = nullptr;

// clang-format off
EM_JS(void, tapline_open_song_picker, (), {
    if (typeof tapline !== "undefined" && tapline.pickSongs) tapline.pickSongs();
});
// clang-format on

} // namespace

void install_song_picker(platform::Engine& engine) {
    g_engine = &engine;
    engine.module<platform::FilePickerModule>().set_opener([] { tapline_open_song_picker(); });
}

// The page stored what it imported under /data/songs/; `text` is {"songs": ["ID", ...],
// "problems": ["one line for each path that failed", ...]}.
extern "C" EMSCRIPTEN_KEEPALIVE void tapline_hook_songs_imported(const char* text) {
    if (!g_engine) return;
    const auto json = nlohmann::json::parse(text ? text : "", nullptr, false);
    auto strings = [&](const char* key) {
        std::vector<std::string> out;
        if (json.is_object() && json.contains(key) && json[key].is_array())
            for (const auto& item : json[key])
                if (item.is_string()) out.push_back(item.get<std::string>());
        return out;
    };
    MySongsImported(*g_engine, strings("songs"), strings("problems"));
}
