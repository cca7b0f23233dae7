// Ogg files as the music cache holds them, through both decoders behind the public API: the
// desktop's (short sounds decoded whole when loaded, music streamed as it plays) and the
// browser's, and the quick check a download passes before it enters the cache. Any bytes give a
// clip or an error naming the file; a stream reads and seeks within its length.

#include <algorithm>
#include <fstream>
#include <vector>

#include "fuzz_support.h"
#include "platform/audio/ogg_decoder.h"
#include "platform/audio/ogg_probe.h"
#include "platform/audio/stb_vorbis_stream.h"

namespace {

constexpr const char* kWhere = "Music/cached.ogg";

bool names_the_file(const platform::Error& error) {
    return error.message.rfind(kWhere, 0) == 0;
}

// What playing does: reads from the start, then from the middle after a seek. A valid file may
// hold an hour, so only the first seconds of each are read.
template <class Stream>
void play(Stream& stream) {
    FUZZ_CHECK(stream.channels() > 0 && stream.sample_rate() > 0);
    constexpr std::size_t kPiece = 4096, kMostFrames = 1 << 18;
    std::vector<float> out(kPiece * static_cast<std::size_t>(stream.channels()));
    for (std::uint64_t from : {std::uint64_t{0}, stream.frame_count() / 2}) {
        if (auto sought = stream.seek(from); !sought) {
            FUZZ_CHECK(names_the_file(sought.error()));
            return;
        }
        for (std::size_t read = 0; read < kMostFrames;) {
            auto got = stream.read(out.data(), kPiece);
            if (!got) {
                FUZZ_CHECK(names_the_file(got.error()));
                return;
            }
            FUZZ_CHECK(*got <= kPiece && stream.position() <= stream.frame_count());
            if (*got == 0) break;
            read += *got;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_readers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(fuzz::text(data, size));
    auto clip = platform::load_ogg_memory(bytes, "cached", kWhere);
    if (!clip) {
        FUZZ_CHECK(names_the_file(clip.error()));
    } else if ((*clip)->is_encoded()) {
        auto stream = platform::OggStream::open(*(*clip)->encoded(), kWhere);
        FUZZ_CHECK(stream.ok()); // it opened when loaded
        FUZZ_CHECK((*stream)->frame_count() == (*clip)->frame_count());
        play(**stream);
    } else {
        const platform::AudioClip& decoded = **clip;
        FUZZ_CHECK(decoded.samples().size() ==
                   decoded.frame_count() * static_cast<std::size_t>(decoded.channels()));
    }

    const auto file = fuzz::scratch_folder() / "cached.ogg";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    if (auto probed = platform::probe_ogg_vorbis(file, kWhere)) {
        FUZZ_CHECK(probed->channels > 0 && probed->sample_rate > 0 && probed->bytes == size);
    } else {
        FUZZ_CHECK(names_the_file(probed.error()));
    }

    if (auto browser = platform::StbVorbisStream::open(bytes, kWhere)) {
        play(**browser);
    } else {
        FUZZ_CHECK(names_the_file(browser.error()));
    }
    return 0;
}
