#pragma once

#include <cstdint>
#include <string>

// A member's name is the name under which its scene is registered and loaded.
enum class SceneType : std::int32_t {
    None = 0,
    FirstLoadScene = 1,
    Title = 2,
    Lobby = 3,
    Game = 4,
    SyncRhythm = 5,
};

enum class LoadingType : std::int32_t {
    None = -1,
    Fade_Default = 0,
    Dissolve = 1,
};

std::string SceneTypeName(SceneType type);
std::string LoadingTypeName(LoadingType type);
