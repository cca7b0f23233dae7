// The lobby scene.

#include "lobby/scene_lobby.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

using platform::Engine;
using platform::Object;

void BuildLobbyScene(Engine& engine) {
    engine.create_object("SceneLobby").add_component<SceneLobby>().sceneType = SceneType::Lobby;
    Object& canvas = kit::Canvas(engine, "Canvas", 0);
    kit::AddImage(kit::FullScreen(canvas, "Background"), {0.08f, 0.09f, 0.16f, 1}, "lobby_background");
}
