#pragma once

#include "platform/engine.h"

// Registers every scene (under the scene type names) and every template with the engine.
void RegisterScenes(platform::Engine& engine);

// Each scene's builder.
void BuildFirstLoadScene(platform::Engine& engine);
void BuildTitleScene(platform::Engine& engine);
void BuildLobbyScene(platform::Engine& engine);
void BuildGameScene(platform::Engine& engine);
void BuildSyncRhythmScene(platform::Engine& engine);
void RegisterManagerTemplates(platform::Engine& engine);
void RegisterPopupTemplates(platform::Engine& engine);
