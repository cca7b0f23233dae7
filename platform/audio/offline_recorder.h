#pragma once
// A recording of a headless run, the same sample for sample every time: each frame's stretch of
// the game's clock is made on the main thread (decoding music as it goes) and written to a WAV
// file. There is no device, so no latency: what the game starts in frame k begins exactly at
// the recording's sample for frame k's game time. Nothing of the run changes, its trace
// included.

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/wav_writer.h"
#include "platform/engine.h"

namespace platform {

class OfflineRecorder : public EngineModule {
public:
    static constexpr int kRate = 48000;

    explicit OfflineRecorder(Engine& engine) : m_engine(engine) {}

    // Before the first frame, or any time: records from the game time it is now.
    Status start(const std::filesystem::path& file);
    // Closes the file; the mixer renders for nobody again.
    Status finish();

    // At the start of every frame, the frame before it is made: its changes are all in by then.
    void after_time_advance(float dt) override;

private:
    Engine& m_engine;
    std::unique_ptr<WavWriter> m_wav;
    double m_from = 0; // game time recorded up to
    std::vector<float> m_buffer;
    Status m_status = Ok{};
};

} // namespace platform
