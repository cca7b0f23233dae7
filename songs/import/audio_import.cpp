/*
 * Turns one audio file into a playable song: it decodes the file to mono, measures it, fits a beat
 * grid, writes a chart from both and mixes the music to Ogg. Each stage refuses input the next
 * could not use, so the order matters: length before analysis, silence before the beat fit, a
 * confident beat before the chart. The written chart is read back and checked before the music is
 * mixed. Progress is reported along the way, and the result carries an id drawn from the file's
 * bytes.
 */
#include "songs/import/audio_import.h"

#include <algorithm>
#include <cmath>

#include "platform/resources.h"
#include "platform/sha256.h"
#include "songs/check_chart.h"
#include "songs/import/audio_analysis.h"
#include "songs/import/audio_chart.h"
#include "songs/import/stem_mix.h"
#include "songs/import/text.h"

namespace tapline::song_import {

namespace {

namespace fs = std::filesystem;

// Below this the onsets fall anywhere: noise, or music without a beat to play to.
constexpr double kMinBeatConfidence = 8;
// Quieter than this throughout is silence.
constexpr float kSilentDb = -60;

TrackCounts count(const SongNoteTrack& track) {
    TrackCounts counts;
    counts.mode = track.mode;
    for (const SongNote& n : track.notes) {
        ++counts.notes;
        if (n.name == note_label::TouchLong) ++counts.holds;
        if (n.name == note_label::SlideLeft || n.name == note_label::SlideRight) ++counts.slides;
        if (n.name == note_label::SlideBoth) ++counts.spreads;
    }
    return counts;
}

// Starts from -120, so features with no loudness values fall below kSilentDb and count as silent.
float loudest(const AudioFeatures& features) {
    float best = -120;
    for (float l : features.loudness)
        best = std::max(best, l);
    return best;
}

} // namespace

bool is_audio_file(const fs::path& path) {
    // Lowered first, so "Song.MP3" is taken too. The name alone decides here; the content is
    // judged when it is decoded.
    const std::string ext = lower(path.extension().string());
    for (const char* audio : {".wav", ".flac", ".ogg", ".oga", ".opus", ".mp3"})
        if (ext == audio) return true;
    return false;
}

platform::Result<ConvertedSong> convert_audio(const ImportRequest& request,
                                              const ImportProgress& progress) {
    // The progress callback may be empty, and calling an empty std::function would throw.
    auto report = [&](float done) {
        if (progress) progress(done);
    };
    const std::string where = request.path.string();
    std::error_code ec;
    if (!fs::is_regular_file(request.path, ec))
        return platform::make_error(where, "is not a file that can be read");
    // A failed size query returns the largest uintmax_t rather than throwing, so it is refused
    // here as well.
    if (fs::file_size(request.path, ec) > kMaxStemBytes)
        return platform::make_error(where, "is larger than any song");
    // Kept whole for the digest below; the decoder and the mixer are given the path.
    auto bytes = platform::read_file(request.path);
    if (!bytes) return bytes.error();

    auto audio = decode_mono(request.path);
    if (!audio) return audio.error();
    const double seconds = audio->seconds();
    // The length in the message is cut to whole seconds: 19.9 s is reported as 19.
    if (seconds < kMinAudioSeconds)
        return platform::make_error(where, "is " + std::to_string(int(seconds)) +
                                               " s long: a song needs at least 20 s");
    if (seconds > kMaxAudioSeconds) return platform::make_error(where, "is longer than 15 minutes");
    report(0.2f);

    const AudioFeatures features = analyse(*audio);
    if (loudest(features) < kSilentDb) return platform::make_error(where, "is silent");
    const BeatGrid grid = BeatGrid::fit(features);
    if (grid.empty() || grid.confidence() < kMinBeatConfidence)
        return platform::make_error(where, "has no beat to play to (noise, or no rhythm found)");
    report(0.5f);

    const fs::path fallback = request.path.stem();
    const std::string title = request.title           ? *request.title
                              : !audio->title.empty() ? to_utf8(audio->title)
                                                      : to_utf8(fallback.string());
    const SongNoteData chart = write_audio_chart(features, grid, title);
    const std::string text = chart_text(chart);
    // The text is checked, not the struct, so what is returned is exactly what was read back.
    const ChartCheck check = read_and_check_chart(text, "chart.json");
    if (check.has_error())
        return platform::make_error(where, "the written chart is refused: " +
                                               format_diagnostic(check.diagnostics.front()));
    // The mix's own 0 to 1 is mapped onto 0.5 to 0.95: halfway through it reports 0.725.
    auto music = mix_stems({request.path}, 0, [&](float done) { report(0.5f + 0.45f * done); });
    if (!music) return platform::make_error(where, music.error().message);
    report(0.95f);

    // Covers the file's bytes but not the requested title or artist, so the same file keeps its id
    // under another title. Changing the leading text would change the id of each song.
    const std::string digest = platform::sha256_hex("tapline import audio 1\n" +
                                                    std::to_string(bytes->size()) + "\n" + *bytes);
    ImportedSongInfo info;
    info.id = digest.substr(0, 8);
    info.title = title;
    info.artist = request.artist ? *request.artist : to_utf8(audio->artist);
    info.source = "audio";
    // Rounded to the millisecond: 183.45678 becomes 183.457.
    info.length = std::round(music->seconds * 1000) / 1000;
    info.bpm = std::round(grid.bpm() * 1000) / 1000;
    info.charter = "Tapline";
    info.digest = digest;
    std::vector<TrackCounts> tracks;
    for (const SongNoteTrack& track : chart.tracks)
        tracks.push_back(count(track));
    return ConvertedSong{std::move(info), text, std::move(music->ogg), std::move(tracks)};
}

} // namespace tapline::song_import
