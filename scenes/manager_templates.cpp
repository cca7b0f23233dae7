// Templates the managers make copies of: the popup registry, the two sound registries and the
// start-up object.

#include <array>
#include <filesystem>

#include "audio/clip_cache.h"
#include "audio/sound_lists.h"
#include "platform/resources.h"
#include "popups/popup_list.h"
#include "scenes/game_screen.h"
#include "scenes/lobby_popup_templates.h"
#include "scenes/scenes.h"
#include "services/first_load_game.h"

namespace {

constexpr std::array<const char*, 10> kEffects = {
    "sfx_button", "sfx_play_button",  "sfx_play_unlock", "sfx_start",         "sfx_gameover",
    "sfx_jewel",  "sfx_result_score", "sfx_result_rank", "sfx_result_rank_s", "metronome"};

} // namespace

void RegisterManagerTemplates(platform::Engine& engine) {
    PopupTemplates popups(engine);
    RegisterMessagePopups(popups);
    RegisterGamePopups(popups);
    RegisterLobbyPopups(popups);
    RegisterOptionPopups(popups);
    popups.RegisterList();
    engine.register_template("SFXList", [](platform::Object& root) {
        auto& list = root.add_component<SFXList>();
        ClipCache& clips = root.engine().module<ClipCache>();
        for (const char* name : kEffects)
            if (AudioClipRef clip = clips.Get(std::string("Sounds/") + name))
                list.listSFXClip.push_back(clip);
    });
    engine.register_template("MusicList", [](platform::Object& root) {
        auto& list = root.add_component<MusicList>();
        // Every Ogg file in a "Music" folder of the assets ships with the game, named after
        // its file; the first root that has a name wins.
        for (const auto& assets : root.engine().resources().roots()) {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(assets / "Music", ec)) {
                if (entry.path().extension() != ".ogg") continue;
                std::string name = entry.path().stem().string();
                list.listMusicPath.emplace(name, "Music/" + name);
            }
        }
    });
    engine.register_template("FirstLoadGame", [](platform::Object& root) {
        root.set_tag(FirstLoadGame::kTag);
        root.add_component<FirstLoadGame>();
    });
}
