#pragma once
// StepMania's .sm and .ssc simfiles: tags, the timing (BPMs, stops, delays, warps, offset) and
// the note data of one steps type (dance-single where the file has it).

#include <string>
#include <string_view>

#include "platform/result.h"
#include "songs/import/human_chart.h"

namespace tapline::song_import {

enum class SimfileKind { Sm, Ssc };

platform::Result<HumanSong> read_simfile(std::string_view text, const std::string& file,
                                         SimfileKind kind);

} // namespace tapline::song_import
