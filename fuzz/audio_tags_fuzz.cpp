// The tag reader of the browser's importer: any bytes give a title and an artist, both valid
// UTF-8, and nothing is read past the input (the address sanitizer watches).

#include "fuzz_support.h"
#include "songs/import/audio_tags.h"
#include "songs/import/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tapline::song_import;
    const AudioTags tags = read_audio_tags(fuzz::text(data, size));
    FUZZ_CHECK(is_valid_utf8(tags.title) && is_valid_utf8(tags.artist));
    return 0;
}
