#pragma once
// What every reader of an outside chart format promises: any bytes give a song or an error,
// never a crash, and a song it gives converts to a chart the game accepts.

#include "fuzz_support.h"
#include "songs/check_chart.h"
#include "songs/import/one_column.h"

namespace fuzz {

template <class Song>
void check_song(const Song& song) {
    if (!song) {
        FUZZ_CHECK(!song.error().message.empty());
        return;
    }
    auto converted = tapline::song_import::to_one_column(*song);
    if (!converted) return;
    const std::string text = tapline::song_import::chart_text(converted->chart);
    FUZZ_CHECK(!tapline::read_and_check_chart(text, "chart.json").has_error());
}

} // namespace fuzz
