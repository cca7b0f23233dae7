// The song.ini reader: any input gives values or an error; values are valid UTF-8 and the delay
// is a finite number.

#include <cmath>

#include "fuzz_support.h"
#include "songs/import/fof_song.h"
#include "songs/import/text.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_readers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tapline::song_import;
    auto ini = read_song_ini(fuzz::text(data, size), "song.ini");
    if (!ini) return 0;
    FUZZ_CHECK(std::isfinite(ini->delay_seconds()));
    for (const auto& [key, value] : ini->values)
        FUZZ_CHECK(!key.empty() && is_valid_utf8(key) && is_valid_utf8(value));
    return 0;
}
