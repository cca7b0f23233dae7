/*
 * Turns scene and transition types into text for the trace. Scene names are also the keys scenes
 * are loaded by, so a name changed here must match the registration.
 */
#include "app/scene_type.h"

std::string SceneTypeName(SceneType type) {
    switch (type) {
    case SceneType::None:
        return "None";
    case SceneType::FirstLoadScene:
        return "FirstLoadScene";
    case SceneType::Title:
        return "Title";
    case SceneType::Lobby:
        return "Lobby";
    case SceneType::Game:
        return "Game";
    case SceneType::SyncRhythm:
        return "SyncRhythm";
    }
    // Reached by values outside the enum: 9 gives "9".
    return std::to_string(static_cast<int>(type));
}

std::string LoadingTypeName(LoadingType type) {
    switch (type) {
    case LoadingType::None:
        return "None";
    case LoadingType::Fade_Default:
        return "Fade_Default";
    case LoadingType::Dissolve:
        return "Dissolve";
    }
    return std::to_string(static_cast<int>(type));
}
