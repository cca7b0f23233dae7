#pragma once
// Shipped clips by resource path, decoded once per run however many registries (and template
// prototypes) ask for them.

#include <map>
#include <string>

#include "audio/sound_lists.h"
#include "platform/engine.h"

class ClipCache : public platform::EngineModule {
public:
    explicit ClipCache(platform::Engine& engine) : m_engine(engine) {}

    // The clip at `path` ("Sounds/sfx_button"), or none with a message on stderr.
    AudioClipRef Get(const std::string& path);

private:
    platform::Engine& m_engine;
    std::map<std::string, AudioClipRef, std::less<>> m_clips;
};
