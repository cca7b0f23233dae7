/*
 * Registers the scenes first, because the boot scene is then opened by name.
 */
#include "app/application.h"

#include "app/scene_type.h"
#include "scenes/scenes.h"

platform::Status StartApplication(platform::Engine& engine) {
    RegisterScenes(engine);
    return engine.open_first_scene(SceneTypeName(SceneType::FirstLoadScene));
}
