// The StepMania .sm reader: any input gives a song or an error, and a song converts
// to a chart the game accepts.

#include "import_fuzz.h"
#include "songs/import/stepmania.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_readers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tapline::song_import;
    fuzz::check_song(read_simfile(fuzz::text(data, size), "song.sm", SimfileKind::Sm));
    return 0;
}
