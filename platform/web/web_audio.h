#pragma once
// Sound out through Web Audio: a script processor node pulls the engine's mixer (with the
// device clock, so sounds advance as they are heard). Browsers let a page start sound only from
// a user's gesture, so the output starts on the first touch, click or key; until then nothing
// is heard and nothing advances. Hidden pages are suspended. Pages without Web Audio play on
// silently, the mixer advancing with game time instead.
//
// Everything runs on the page's one thread: the node's callbacks come between frames.
// Left out: choosing an output device, audio worklets (they would need shared memory, which a
// page served over plain HTTP cannot have).

#include <vector>

#include "platform/audio/audio_mixer.h"

namespace platform {

class WebAudioOutput {
public:
    static constexpr int kBufferFrames = 1024;
    static constexpr int kChannels = 2;

    explicit WebAudioOutput(Engine& engine);
    ~WebAudioOutput();
    WebAudioOutput(const WebAudioOutput&) = delete;
    WebAudioOutput& operator=(const WebAudioOutput&) = delete;

    // From a user's gesture: starts the output if it has not started yet.
    void start_from_gesture();
    void suspend();
    void resume();
    bool available() const { return m_available; }

    // The node's pull: `frames` frames at `rate`, interleaved; answers where they are.
    const float* pull(int frames, int rate);

private:
    Engine& m_engine;
    AudioMixer& m_mixer;
    bool m_available = false;
    bool m_started = false;
    std::vector<float> m_buffer;
};

} // namespace platform
