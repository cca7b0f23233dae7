// `tapline_chart_from_audio_score [SONG_FOLDER...]`: how close charts written from the music come
// to the charts people made. Each song folder's stems are mixed into one file, as a player's own
// recording would be; its chart is written from that audio and each track is scored against the
// human track of the same level (F-measure of note times at 50 and 20 ms, chords merged), beside
// two baselines: aubio's raw onsets unthinned, and a plain beat grid at the track's density.
// Prints a table; it measures, it does not pass or fail. `--sweep` also scores the onset
// methods and thresholds of aubio on the expert tracks.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "songs/import/audio_analysis.h"
#include "songs/import/audio_chart.h"
#include "songs/import/fof_song.h"
#include "songs/import/one_column.h"
#include "songs/import/stem_mix.h"

using namespace tapline;
using namespace tapline::song_import;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The steady clock does not move when the system time is set, so the difference is a true
// duration.
double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// delay is the shift in seconds taken from song.ini. The same value goes into reading the midi
// notes and later places the first human beat in median_grid_error, so notes and beats must be
// filled from one song.
struct Human {
    SongNoteData chart;
    double bpm = 0, delay = 0;
};

// Any file that is missing or cannot be read gives false, and main then skips the song. delay and
// bpm may already be set by then, so human is not to be used after a failure. The ini comes first
// because its delay is needed to read the notes.
bool read_human(const fs::path& folder, Human& human) {
    auto ini = platform::read_file(folder / "song.ini");
    auto mid = platform::read_file(folder / "notes.mid");
    if (!ini || !mid) return false;
    auto song_ini = read_song_ini(*ini, (folder / "song.ini").string());
    if (!song_ini) return false;
    human.delay = song_ini->delay_seconds();
    auto song = read_fof_midi(*mid, (folder / "notes.mid").string(), human.delay);
    if (!song) return false;
    human.bpm = song->bpm;
    auto chart = to_one_column(*song);
    if (!chart) return false;
    human.chart = chart->chart;
    return true;
}

// The pointer leads into chart.tracks, so it holds while that chart lives and its tracks are not
// changed. The first track with the mode wins; null means the chart lacks that level, and callers
// must test for it.
const SongNoteTrack* track_of(const SongNoteData& chart, const char* mode) {
    for (const auto& t : chart.tracks)
        if (t.mode == mode) return &t;
    return nullptr;
}

std::vector<double> onset_times(const AudioFeatures& f) {
    std::vector<double> times;
    for (const auto& o : f.onsets)
        times.push_back(o.time);
    return times;
}

// Grid points spaced evenly by a whole number of quarter beats, as many as `count`, over the
// span of `reference`.
std::vector<double> plain_grid(const BeatGrid& grid, std::size_t count, double from, double to) {
    std::vector<double> times;
    // Returning here also keeps the division by count and by the grid's period below from meeting
    // a zero count or an empty grid.
    if (grid.empty() || count == 0) return times;
    // The mean gap between notes, rounded to whole quarter beats and never under one. With 400
    // notes over 100 s and a beat of 0.5 s the gap is 0.25 s, a quarter beat 0.125 s, so quarters
    // is 2.
    const double quarters =
        std::max(1.0, std::round((to - from) / double(count) / (grid.period() / 4)));
    // k counts beats, hence the division by 4: 2 quarters move it by 0.5. The start is the grid
    // point nearest to from, which may lie slightly before it, and rounding the step means the
    // number of points can differ from count.
    for (double k = grid.nearest(from, 4); grid.time_of(k) <= to; k += quarters / 4)
        times.push_back(grid.time_of(k));
    return times;
}

// Walks the human beats from delay at the human tempo and compares each one between from and to
// with the fitted grid. The result is in seconds: its size is the median absolute error, its sign
// that of the median signed error, positive when the grid is late.
double median_grid_error(const BeatGrid& grid, const Human& human, double from, double to) {
    // Without a positive tempo the loop below would have no usable step; a negative one would
    // never reach to. NAN shows in the printed line as no measurement.
    if (grid.empty() || human.bpm <= 0) return NAN;
    std::vector<double> errors;
    const double period = 60.0 / human.bpm;
    for (double t = human.delay; t <= to; t += period) {
        if (t < from) continue;
        // The nearest point of the grid's half beats: a grid at half or double the tempo
        // still has the human beats on it.
        errors.push_back(grid.time_of(grid.nearest(t, 2)) - t);
    }
    if (errors.empty()) return NAN;
    // nth_element puts just the middle value in its place, which is all a median needs. For an
    // even number of errors this is the upper of the two middle ones.
    std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
    // Taken before the signs are dropped. Errors of -10, -1, 2, 3 and 4 ms have a signed median of
    // 2, while their sizes 1, 2, 3, 4 and 10 have a median of 3, so the result is +3 ms.
    const double signedMedian = errors[errors.size() / 2];
    for (double& e : errors)
        e = std::fabs(e);
    std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
    return std::copysign(errors[errors.size() / 2], signedMedian);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> folders;
    bool sweep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--sweep")
            sweep = true;
        else
            folders.emplace_back(argv[i]);
    }
    // Also reached when --sweep is the sole argument.
    if (folders.empty()) {
        const fs::path muldjord = "/usr/share/games/fretsonfire/data/songs/muldjord";
        // With the error code a missing folder yields an empty range instead of an exception, and
        // then just the table's heading is printed.
        std::error_code ignored;
        for (const auto& e : fs::directory_iterator(muldjord, ignored))
            if (e.is_directory()) folders.push_back(e.path());
        // Directory order is unspecified; sorting keeps the rows of two runs comparable.
        std::sort(folders.begin(), folders.end());
    }
    // The first name finds the track in both charts, the second is the one printed.
    const std::pair<const char*, const char*> levels[] = {
        {"Crazy", "expert"}, {"Hard", "hard"}, {"Normal", "medium"}, {"Easy", "easy"}};

    std::printf("%-22s %-6s %6s %6s | %5s %5s | %5s %5s | %5s %5s | %6s %6s\n", "song", "level",
                "human", "ours", "F50", "F20", "onsF50", "onsF20", "grdF50", "grdF20", "nps",
                "hnps");
    for (const fs::path& folder : folders) {
        Human human;
        if (!read_human(folder, human)) {
            std::fprintf(stderr, "%s: no human chart read\n", folder.string().c_str());
            continue;
        }
        // One file a song, so that runs side by side do not share it.
        const fs::path scratch = fs::temp_directory_path() /
                                 ("tapline-chart-score-" + folder.filename().string() + ".ogg");
        std::vector<fs::path> stems;
        for (const char* stem : {"song.ogg", "guitar.ogg", "rhythm.ogg", "drums.ogg"})
            if (fs::exists(folder / stem)) stems.push_back(folder / stem);
        auto mixed = mix_stems(stems);
        if (!mixed) {
            std::fprintf(stderr, "%s\n", mixed.error().message.c_str());
            continue;
        }
        // The temporary stream is closed at the end of this statement, so the whole file is
        // written before decode_mono opens it.
        std::ofstream(scratch, std::ios::binary).write(mixed->ogg.data(), mixed->ogg.size());

        const auto t0 = Clock::now();
        auto audio = decode_mono(scratch);
        const double decodeSeconds = seconds_since(t0);
        if (!audio) {
            std::fprintf(stderr, "%s\n", audio.error().message.c_str());
            continue;
        }
        const auto t1 = Clock::now();
        AudioFeatures features = analyse(*audio);
        BeatGrid grid = BeatGrid::fit(features);
        SongNoteData chart = write_audio_chart(features, grid, folder.filename().string());
        const double analysisSeconds = seconds_since(t1);

        // One unthinned list serves all four levels, so it is made once outside the loop.
        const auto onsets = onset_times(features);
        for (auto [ours, theirs] : levels) {
            const SongNoteTrack* mine = track_of(chart, ours);
            const SongNoteTrack* ref = track_of(human.chart, ours);
            if (!mine || !ref) continue;
            const auto found = note_times(*mine), reference = note_times(*ref);
            // Both densities in the row divide by this human span, so they differ by note count
            // alone: 300 notes found over 150 s print as 2.00.
            const double span = reference.back() - reference.front();
            // The grid gets the number of notes we wrote, not the human number, so it competes
            // with our track at about equal density.
            const auto gridTimes =
                plain_grid(grid, found.size(), reference.front(), reference.back());
            std::printf(
                "%-22s %-6s %6zu %6zu | %5.3f %5.3f | %5.3f %5.3f | %5.3f %5.3f | %6.2f %6.2f\n",
                folder.filename().string().c_str(), theirs, reference.size(), found.size(),
                f_measure(found, reference, 0.05), f_measure(found, reference, 0.02),
                f_measure(onsets, reference, 0.05), f_measure(onsets, reference, 0.02),
                f_measure(gridTimes, reference, 0.05), f_measure(gridTimes, reference, 0.02),
                found.size() / span, reference.size() / span);
        }
        const SongNoteTrack* expert = track_of(human.chart, "Crazy");
        std::printf("%-22s aubio %.2f BPM, %zu beats, %zu onsets; grid confidence %.3f\n",
                    folder.filename().string().c_str(), features.bpm, features.beats.size(),
                    features.onsets.size(), grid.confidence());
        // The error is measured from the first expert note, or from 0 when there is no expert
        // track, to the end of the music, and is turned into milliseconds here.
        std::printf(
            "%-22s grid %.2f BPM (human %.2f), median error %+.1f ms (late +); %.1f s of music: "
            "decoding %.2f s, analysis %.2f s\n",
            folder.filename().string().c_str(), grid.bpm(), human.bpm,
            1000 * median_grid_error(grid, human, expert ? note_times(*expert).front() : 0,
                                     features.seconds),
            features.seconds, decodeSeconds, analysisSeconds);

        if (sweep && expert) {
            const auto reference = note_times(*expert);
            for (const char* method : {"hfc", "complex", "specflux", "energy", "phase", "specdiff",
                                       "kl", "mkl", "wphase"}) {
                std::printf("  %-9s", method);
                for (float threshold : {0.1f, 0.2f, 0.3f, 0.5f, 0.8f}) {
                    // Fresh settings on each pass leave everything but method and threshold at its
                    // default. Nine methods by five thresholds make 45 analyses a song, all from
                    // the audio decoded once above.
                    AnalysisSettings settings;
                    settings.onsetMethod = method;
                    settings.onsetThreshold = threshold;
                    AudioFeatures f = analyse(*audio, settings);
                    BeatGrid g = BeatGrid::fit(f);
                    SongNoteData c = write_audio_chart(f, g, "");
                    std::printf("  t%.1f raw %.3f chart %.3f", threshold,
                                f_measure(onset_times(f), reference, 0.05),
                                f_measure(note_times(c.tracks.back()), reference, 0.05));
                }
                std::printf("\n");
            }
        }
        std::error_code ignored;
        fs::remove(scratch, ignored);
    }
    return 0;
}
