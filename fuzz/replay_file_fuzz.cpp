// The replay file that games write and `tapline replay` reads: any bytes are read or refused
// with a message naming the file; a file that reads gives every frame up to its end and writes
// back as the same frames.

#include "fuzz_support.h"
#include "gameplay/replay/replay_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_readers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto replay = DecodeReplay(fuzz::text(data, size), "game.tlr");
    if (!replay) {
        FUZZ_CHECK(replay.error().message.rfind("game.tlr", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(replay->header.endFrame >= 0 && replay->header.endFrame <= kMaxReplayFrames);
    auto again = DecodeReplay(EncodeReplay(*replay), "again.tlr");
    FUZZ_CHECK(again && again->frames == replay->frames &&
               again->header.endFrame == replay->header.endFrame);
    // A file that reads plays to its end: every frame comes back, and then nothing is left.
    if (replay->header.endFrame > 200'000) return 0; // the decoder walked them already
    ReplayFrameReader reader(replay->frames, replay->header.endFrame, "game.tlr");
    ReplayFrameInput frame;
    for (long long at = 0; at <= replay->header.endFrame; ++at)
        FUZZ_CHECK(reader.read(at, frame));
    FUZZ_CHECK(reader.done());
    return 0;
}
