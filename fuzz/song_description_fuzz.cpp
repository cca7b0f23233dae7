// The asset generator's song description: any text is read or refused with a message naming
// the file, and a description it accepts has a length the generator can render.

#include <cmath>

#include "fuzz_support.h"
#include "tools/songgen/description.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_readers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto description = tapline::songgen::parse_description(fuzz::text(data, size), "song.txt");
    if (!description) {
        FUZZ_CHECK(description.error().message.rfind("song.txt", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(description->bars() > 0);
    FUZZ_CHECK(std::isfinite(description->seconds()) && description->seconds() > 0);
    return 0;
}
