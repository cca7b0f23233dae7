// Ogg files as the music cache holds them, through the public decode API: any bytes give a clip
// or an error naming the file, and a clip's samples are all there.

#include "fuzz_support.h"
#include "platform/audio/ogg_decoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_readers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto clip = platform::decode_ogg_memory(fuzz::text(data, size), "cached", "Music/cached.ogg");
    if (!clip) {
        FUZZ_CHECK(clip.error().message.rfind("Music/cached.ogg", 0) == 0);
        return 0;
    }
    const platform::AudioClip& decoded = **clip;
    FUZZ_CHECK(decoded.channels() > 0 && decoded.sample_rate() > 0);
    FUZZ_CHECK(decoded.samples().size() ==
               decoded.frame_count() * static_cast<std::size_t>(decoded.channels()));
    return 0;
}
