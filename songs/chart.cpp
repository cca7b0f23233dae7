/*
 * Maps difficulty names to enum members and back, and turns the chart checker's result into a
 * chart to play or a refusal. read_chart() leaves parsing and checking to read_and_check_chart()
 * and sorts the findings by severity: warnings travel with the chart, while a single error
 * discards both.
 */
#include "songs/chart.h"

#include <array>
#include <utility>

#include "songs/check_chart.h"

namespace tapline {

namespace {
// Both directions of the lookup use this one table, so a name and its member cannot drift apart.
constexpr std::array<std::pair<std::string_view, Difficulty>, 4> kDifficultyNames{{
    {"Easy", Difficulty::Easy},
    {"Normal", Difficulty::Normal},
    {"Hard", Difficulty::Hard},
    {"Crazy", Difficulty::Crazy},
}};
} // namespace

bool is_note_label(std::string_view name) {
    return name == note_label::SlideLeft || name == note_label::SlideRight ||
           name == note_label::SlideBoth || name == note_label::Touch ||
           name == note_label::TouchLong;
}

std::optional<Difficulty> difficulty_from_name(std::string_view name) {
    for (const auto& [text, difficulty] : kDifficultyNames)
        if (text == name) return difficulty;
    return std::nullopt;
}

std::string_view difficulty_name(Difficulty difficulty) {
    for (const auto& [text, member] : kDifficultyNames)
        if (member == difficulty) return text;
    // Reached for a value that is no member, such as one cast from a number out of range.
    return "?";
}

platform::Result<Difficulty> SongNoteTrack::GetDifficulty() const {
    if (auto difficulty = difficulty_from_name(mode)) return *difficulty;
    return platform::Error{"mode \"" + mode +
                           "\" names no difficulty (expected Easy, Normal, Hard or Crazy)"};
}

platform::Result<LoadedChart> read_chart(std::string_view text, const std::string& file) {
    ChartCheck check = read_and_check_chart(text, file);
    LoadedChart loaded;
    const ChartDiagnostic* first_error = nullptr;
    int errors = 0;
    for (auto& diagnostic : check.diagnostics) {
        if (diagnostic.severity == ChartSeverity::Warning) {
            loaded.warnings.push_back(std::move(diagnostic));
        } else if (errors++ == 0) {
            // The pointer stays valid: the loop moves out warnings only and never resizes the
            // list. The findings arrive in file order, so this is the earliest error.
            first_error = &diagnostic;
        }
    }
    if (first_error) {
        std::string message = format_diagnostic(*first_error);
        // Three errors add "(and 2 more errors)", two add "(and 1 more error)".
        if (errors > 1)
            message += " (and " + std::to_string(errors - 1) + " more error" +
                       (errors > 2 ? "s" : "") + ")";
        return platform::Error{std::move(message)};
    }
    loaded.chart = std::move(check.chart);
    return loaded;
}

} // namespace tapline
