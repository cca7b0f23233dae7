/*
 * Looks a path up before decoding it. A failure is stored as an empty entry, so a bad path is
 * reported once and not tried again.
 */
#include "audio/clip_cache.h"

#include <cstdio>

#include "platform/audio/clip_loader.h"

AudioClipRef ClipCache::Get(const std::string& path) {
    auto it = m_clips.find(path);
    if (it != m_clips.end()) return it->second;
    auto clip = platform::load_clip(m_engine.resources(), path);
    if (!clip) std::fprintf(stderr, "tapline: %s\n", clip.error().message.c_str());
    AudioClipRef result = clip ? *clip : nullptr;
    m_clips.emplace(path, result);
    return result;
}
