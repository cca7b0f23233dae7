/*
 * Registers art and manager templates first, then ties each scene type's name to its builder.
 * Builders are handed over as functions, not called here.
 */
#include "scenes/scenes.h"

#include "app/scene_type.h"

void RegisterScenes(platform::Engine& engine) {
    RegisterSpriteArt(engine);
    RegisterManagerTemplates(engine);
    engine.register_scene(SceneTypeName(SceneType::FirstLoadScene), BuildFirstLoadScene);
    engine.register_scene(SceneTypeName(SceneType::Title), BuildTitleScene);
    engine.register_scene(SceneTypeName(SceneType::Lobby), BuildLobbyScene);
    engine.register_scene(SceneTypeName(SceneType::Game), BuildGameScene);
    engine.register_scene(SceneTypeName(SceneType::SyncRhythm), BuildSyncRhythmScene);
}
