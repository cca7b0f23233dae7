#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "popups/popup_type.h"

// Registers every scene (under the scene type names) and every template with the engine.
void RegisterScenes(platform::Engine& engine);
// Registers the game's pictures (the sprite recipes every scene and template draws with).
void RegisterSpriteArt(platform::Engine& engine);

// Each scene's builder.
void BuildFirstLoadScene(platform::Engine& engine);
void BuildTitleScene(platform::Engine& engine);
void BuildLobbyScene(platform::Engine& engine);
void BuildGameScene(platform::Engine& engine);
void BuildSyncRhythmScene(platform::Engine& engine);
void RegisterManagerTemplates(platform::Engine& engine);

// Collects the popup templates, each under its type, for the popup registry's template.
class PopupTemplates {
public:
    explicit PopupTemplates(platform::Engine& engine) : m_engine(engine) {}
    void Add(PopupType type, std::string name, platform::TemplateBuilder build);
    // Registers "PopupList", listing every popup added so far.
    void RegisterList();

private:
    struct Entry {
        PopupType type;
        std::string name;
    };
    platform::Engine& m_engine;
    std::vector<Entry> m_entries;
};

// Each family of popups registers its templates here.
void RegisterMessagePopups(PopupTemplates& popups);
void RegisterOptionPopups(PopupTemplates& popups);
