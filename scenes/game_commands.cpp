/*
 * Adds two commands to the script driver: one puts the stored player record into the trace, the
 * other holds the script until a named scene or popup type is up. The waiting command checks its
 * words first and returns an Error for bad ones, so a wait starts only with a usable target and
 * frame limit. It then hands run_until a condition that reads the live engine or popup manager
 * whenever it is evaluated.
 */
#include "scenes/game_commands.h"

#include "app/scene_control_manager.h"
#include "player/player_data_manager.h"
#include "popups/popup_manager.h"

using platform::Error;
using platform::ScriptRunner;
using platform::Status;

namespace {

constexpr long long kDefaultUntilFrames = 2000;

// A missing word gives the default limit. One that is present must pass parse_count, whose error
// the caller returns.
platform::Result<long long> MaxFrames(const ScriptRunner::Arguments& args, std::size_t index) {
    if (args.size() <= index) return kDefaultUntilFrames;
    return ScriptRunner::parse_count(args[index], "MAX");
}

// The right name is not enough: a pending change or a load coroutine still running means the scene
// is not settled yet. HasInstance is asked first, so a run without the manager can still count as
// shown.
bool SceneShown(platform::Engine& engine, const std::string& name) {
    if (!engine.active_scene() || engine.active_scene()->name() != name) return false;
    if (engine.scene_change_pending()) return false;
    return !SceneControlManager::HasInstance() ||
           !SceneControlManager::Instance().loadSceneCoroutine.running();
}

} // namespace

void AddGameCommands(ScriptRunner& runner) {
    runner.add_command("record", [](const ScriptRunner::Arguments& a, ScriptRunner& r) -> Status {
        if (!a.empty()) return Error{"usage: record"};
        r.engine().trace("record", {{"record", PlayerDataManager::Instance().StoredRecordJson()}});
        return platform::Ok{};
    });
    runner.add_command("until", [](const ScriptRunner::Arguments& a, ScriptRunner& r) -> Status {
        if (a.size() < 2 || a.size() > 3 || (a[0] != "scene" && a[0] != "popup"))
            return Error{"usage: until scene NAME [MAX] | until popup TYPE [MAX]"};
        auto max = MaxFrames(a, 2);
        if (!max) return max.error();
        platform::Engine& engine = r.engine();
        if (a[0] == "scene") {
            // Refused at once, since waiting for a misspelt name would use up the whole frame
            // limit.
            if (!engine.has_scene(a[1])) return Error{"unknown scene \"" + a[1] + "\""};
            std::string name = a[1];
            return r.run_until([&engine, name] { return SceneShown(engine, name); }, *max,
                               "scene " + name);
        }
        auto type = ParsePopupType(a[1]);
        if (!type) return type.error();
        PopupType wanted = *type;
        return r.run_until(
            [wanted] {
                // Without a popup manager the top counts as PopupNone, so a wait for some other
                // type simply goes on.
                PopupType top = PopupManager::HasInstance()
                                    ? PopupManager::Instance().GetCurrentPopupType()
                                    : PopupType::PopupNone;
                return top == wanted;
            },
            *max, "popup " + a[1]);
    });
}
