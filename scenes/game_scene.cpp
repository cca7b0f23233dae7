// The game scene.

#include "gameplay/scene_game.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

using platform::Engine;

void BuildGameScene(Engine& engine) {
    engine.create_object("SceneGame").add_component<SceneGame>().sceneType = SceneType::Game;
    kit::Canvas(engine, "Canvas", 0);
}
