/*
 * Loads the game definitions and registers the scenes before opening the first one by name.
 */
#include "scenes/application.h"

#include "app/scene_type.h"
#include "scenes/scenes.h"
#include "services/game_define.h"

platform::Status StartApplication(platform::Engine& engine) {
    GameDefine::Load(engine);
    RegisterScenes(engine);
    return engine.open_first_scene(SceneTypeName(SceneType::FirstLoadScene));
}
