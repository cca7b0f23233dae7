// The chart reader, as the game and check-chart use it: any text gives findings, never a crash,
// and a chart it accepts keeps the promises the board relies on.

#include <cmath>

#include "fuzz_support.h"
#include "songs/chart.h"
#include "songs/check_chart.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_readers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tapline;
    const std::string_view text = fuzz::text(data, size);
    const ChartCheck check = read_and_check_chart(text, "chart.json");
    for (const ChartDiagnostic& diagnostic : check.diagnostics)
        FUZZ_CHECK(!format_diagnostic(diagnostic).empty());

    auto loaded = read_chart(text, "chart.json");
    FUZZ_CHECK(loaded.ok() == !check.has_error());
    if (!loaded) return 0;
    const SongNoteData& chart = loaded->chart;
    FUZZ_CHECK(!chart.tracks.empty());
    for (const SongNoteTrack& track : chart.tracks) {
        FUZZ_CHECK(track.GetDifficulty().ok());
        FUZZ_CHECK(!track.notes.empty());
        float previous = 0;
        for (const SongNote& note : track.notes) {
            FUZZ_CHECK(std::isfinite(note.time) && std::isfinite(note.duration));
            FUZZ_CHECK(note.time >= previous && note.duration >= 0);
            FUZZ_CHECK(note.time + note.duration <= kMaxNoteSeconds);
            previous = note.time;
        }
    }
    return 0;
}
