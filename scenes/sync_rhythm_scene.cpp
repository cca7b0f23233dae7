// The sound-delay calibration scene.

#include "calibration/scene_sync_rhythm.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

using platform::Engine;

void BuildSyncRhythmScene(Engine& engine) {
    engine.create_object("SceneSyncRhythm").add_component<SceneSyncRhythm>().sceneType =
        SceneType::SyncRhythm;
    kit::Canvas(engine, "Canvas", 0);
}
