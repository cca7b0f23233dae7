#pragma once
// Sound out through Web Audio: a script processor node is the device, and it pulls the shared
// AudioOutput (the game's clock, the mixer, encoded music decoded as it plays). Browsers let a
// page start sound only from a user's gesture, so the output starts on the first touch, click
// or key; until then the mixer follows the game silently, and the first sound heard is where
// the game is. A hidden page is suspended. A page without Web Audio plays on without sound.
//
// Everything runs on the page's one thread: the node's callbacks come between frames, and
// music is decoded in them as it is pulled. Left out: choosing an output device, audio
// worklets (their shared memory needs a cross-origin isolated page, which plain HTTP to a
// phone on the local network cannot serve).

#include <memory>
#include <vector>

#include "platform/audio/audio_output.h"

namespace platform {

class WebAudioOutput {
public:
    static constexpr int kBufferFrames = 1024;
    static constexpr int kChannels = 2;

    explicit WebAudioOutput(Engine& engine);
    ~WebAudioOutput();
    WebAudioOutput(const WebAudioOutput&) = delete;
    WebAudioOutput& operator=(const WebAudioOutput&) = delete;

    // From a user's gesture: starts the output, or wakes it where the browser held it back.
    void start_from_gesture();
    void suspend();
    void resume();
    // After each game step (see AudioOutput::publish_step).
    void publish_step(double game_time, double due_wall_time);

    // The node's pull: `frames` frames at the context's rate, interleaved; answers where they
    // are, or null when the output is not running.
    const float* pull(int frames);

private:
    Engine& m_engine;
    bool m_available = false;
    bool m_tried = false;
    std::unique_ptr<AudioOutput> m_output;
    std::vector<float> m_buffer;
};

} // namespace platform
