#pragma once
// The chart checker: every broken rule of a chart, as errors (the game refuses the chart) and
// warnings (the game plays it, maybe not as the author meant).
//
// Errors: not JSON; a field of the wrong type; no `tracks`; a track without notes; notes out of
// `time` order; a `mode` that names no difficulty; a negative or non-finite `time` or
// `duration`, or a note due or ending past what the board can place (kMaxNoteSeconds).
// Warnings: an unknown note label (the board skips the note); a hold that overlaps a later note
// (the notes behind it wait until it is released).

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "songs/chart.h"

namespace tapline {

struct ChartCheck {
    SongNoteData chart;                       // complete only when there is no error
    std::vector<ChartDiagnostic> diagnostics; // file-level first, then by track and note

    bool has_error() const;
};

// Reads and checks in one pass; `file` only names the chart in the findings.
ChartCheck read_and_check_chart(std::string_view text, const std::string& file);

std::vector<ChartDiagnostic> check_chart(std::string_view text, const std::string& file);

// One line, without the line break:
//   FILE: track T, note N: error: MESSAGE     about one note
//   FILE: track T: warning: MESSAGE           about a whole track
//   FILE: error: MESSAGE                      about the whole file (not JSON, no tracks, ...)
// T and N are zero-based.
std::string format_diagnostic(const ChartDiagnostic& diagnostic);

// `tapline check-chart FILE...`: every finding of every file on `out`, one line each in the
// format above; a file that cannot be read, or a missing file argument, is a line on `err`.
// Exit code: 0 when no file has an error, 1 when any has, 2 when a file cannot be read or no
// file is given (2 wins over 1).
int run_check_chart(std::span<const std::string> files, std::ostream& out, std::ostream& err);

} // namespace tapline
