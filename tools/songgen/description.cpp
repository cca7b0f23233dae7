/*
 * Turns the text of a song description into a checked SongDescription. parse_description hands the
 * value on each line to the handler for its key, which fills one field, and then checks the rules
 * that span several keys once all lines are read. If only a length is given, it lays out a plain
 * form to fill it. Errors are returned as values and the first one ends the work. The loaders at
 * the end add reading one file, or a whole folder in which no two songs may share a name.
 */
#include "tools/songgen/description.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "platform/resources.h"
#include "songs/music_object_name.h"
#include "tools/songgen/text.h"

namespace tapline::songgen {

namespace {

using platform::Error;
using platform::Ok;
using platform::Status;

// Read in both directions: find_name turns text into a kind, section_kind_name turns a kind back
// into text. The order here is also the order in which choices() lists the names in error
// messages.
constexpr std::array<std::pair<std::string_view, SectionKind>, 6> kSectionKinds{{
    {"intro", SectionKind::Intro},
    {"verse", SectionKind::Verse},
    {"chorus", SectionKind::Chorus},
    {"bridge", SectionKind::Bridge},
    {"break", SectionKind::Break},
    {"outro", SectionKind::Outro},
}};

template <class Enum, std::size_t N>
using Names = std::array<std::pair<std::string_view, Enum>, N>;

constexpr Names<DrumKit, 6> kDrumKits{{{"none", DrumKit::None},
                                       {"pop", DrumKit::Pop},
                                       {"house", DrumKit::House},
                                       {"trap", DrumKit::Trap},
                                       {"breaks", DrumKit::Breaks},
                                       {"soft", DrumKit::Soft}}};
constexpr Names<BassStyle, 5> kBassStyles{{{"none", BassStyle::None},
                                           {"sub", BassStyle::Sub},
                                           {"pluck", BassStyle::Pluck},
                                           {"square", BassStyle::Square},
                                           {"saw", BassStyle::Saw}}};
constexpr Names<PadStyle, 4> kPadStyles{{{"none", PadStyle::None},
                                         {"warm", PadStyle::Warm},
                                         {"glass", PadStyle::Glass},
                                         {"organ", PadStyle::Organ}}};
constexpr Names<LeadStyle, 5> kLeadStyles{{{"none", LeadStyle::None},
                                           {"bell", LeadStyle::Bell},
                                           {"square", LeadStyle::Square},
                                           {"saw", LeadStyle::Saw},
                                           {"flute", LeadStyle::Flute}}};

// Matching is exact, so "easy" is refused.
constexpr Names<Difficulty, 4> kModes{{{"Easy", Difficulty::Easy},
                                       {"Normal", Difficulty::Normal},
                                       {"Hard", Difficulty::Hard},
                                       {"Crazy", Difficulty::Crazy}}};

constexpr int kMinBpm = 40;
constexpr int kMaxBpm = 240;
constexpr int kMaxBars = 200;
// Limits one section, while kMaxBars limits the whole song. Four sections of 64 bars each pass
// this limit, but their 256 bars fail the other.
constexpr int kMaxSectionBars = 64;

// Returns views into `text`, so the pieces are valid only as long as it is. Empty pieces are kept:
// "a,,b" gives three, and an empty text gives one. The line numbers in parse_description rely on
// that, and a stray comma reaches the callers as an empty entry that they refuse.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // On the last piece `end` is npos, and substr cuts the oversized count down to what is
        // left.
        parts.push_back(trim(text.substr(start, end - start)));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Joins the names for an error message, with "or" before the last: "none, warm, glass or organ".
template <class Enum, std::size_t N>
std::string choices(const Names<Enum, N>& names) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i)
        out += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(names[i].first);
    return out;
}

template <class Enum, std::size_t N>
std::optional<Enum> find_name(const Names<Enum, N>& names, std::string_view text) {
    for (const auto& [name, value] : names)
        if (name == text) return value;
    return std::nullopt;
}

// The whole text must be the number: "120x" stops before the end and is refused, and so are an
// empty text and a value too big for int. A minus sign is accepted here, so callers check the
// range.
std::optional<int> whole_number(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// Writes `out` only on success; after an error it keeps the value it had.
Status number_in(std::string_view text, int low, int high, int& out) {
    auto value = whole_number(text);
    if (!value || *value < low || *value > high)
        return Error{"expected a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", got " + quoted(text)};
    out = *value;
    return Ok{};
}

// parse_length sets one of the two, according to the unit. Both stay empty when the description
// has no length.
struct Length {
    std::optional<int> bars;
    std::optional<double> seconds;
};

// Takes the leading digits as the count and the trimmed rest as the unit, so "32bars" works
// without a space. "-5 bars" has no leading digits, and "1.5 s" leaves the unit ".5 s"; both are
// refused.
Status parse_length(std::string_view text, Length& out) {
    const Error bad{"expected a length like \"32 bars\" or \"80 s\", got " + quoted(text)};
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    auto count = whole_number(text.substr(0, digits));
    if (!count || *count <= 0) return bad;
    const std::string_view unit = trim(text.substr(digits));
    if (unit == "bars" || unit == "bar") {
        out.bars = *count;
    } else if (unit == "s" || unit == "seconds") {
        out.seconds = *count;
    } else {
        return bad;
    }
    return Ok{};
}

// Reads entries such as "verse 8" and appends them in song order. The list has to be empty at the
// start, which holds because parse_description refuses a repeated key.
Status parse_sections(std::string_view text, std::vector<SectionPlan>& out) {
    for (std::string_view part : split(text, ',')) {
        const std::size_t space = part.find(' ');
        const std::string_view kind_text = part.substr(0, space);
        auto kind = find_name(kSectionKinds, kind_text);
        if (!kind)
            return Error{"unknown section " + quoted(kind_text) + " (expected " +
                         choices(kSectionKinds) + ")"};
        int bars = 0;
        // A section without a number gives an empty count, which number_in refuses, so "verse"
        // alone gets the error below.
        const std::string_view count =
            space == std::string_view::npos ? std::string_view{} : trim(part.substr(space));
        if (!number_in(count, 1, kMaxSectionBars, bars))
            return Error{"section " + quoted(part) + ": expected a number of bars from 1 to " +
                         std::to_string(kMaxSectionBars) + " after the section name"};
        out.push_back({*kind, bars});
    }
    return Ok{};
}

template <class Enum, std::size_t N>
Status set_style(const Names<Enum, N>& names, std::string_view part, std::string_view style,
                 Enum& out) {
    auto value = find_name(names, style);
    if (!value)
        return Error{quoted(part) + ": unknown style " + quoted(style) + " (expected " +
                     choices(names) + ")"};
    out = *value;
    return Ok{};
}

// Every part must appear exactly once, in any order. Silence has to be asked for: "drums pop, bass
// sub" fails for want of a pad, while "pad none" is fine.
Status parse_instruments(std::string_view text, Instruments& out) {
    static constexpr std::array<std::string_view, 4> kParts = {"drums", "bass", "pad", "lead"};
    std::array<bool, 4> seen{};
    for (std::string_view entry : split(text, ',')) {
        const std::size_t space = entry.find(' ');
        const std::string_view part = entry.substr(0, space);
        const std::string_view style =
            space == std::string_view::npos ? std::string_view{} : trim(entry.substr(space));
        const auto at = std::find(kParts.begin(), kParts.end(), part);
        if (at == kParts.end())
            return Error{"unknown part " + quoted(part) + " (expected drums, bass, pad and lead)"};
        const auto index = static_cast<std::size_t>(at - kParts.begin());
        if (seen[index]) return Error{quoted(part) + " is given twice"};
        seen[index] = true;
        // The index is the part's position in kParts, so that array and this chain must keep the
        // same order. Each branch needs its own call because the style tables have different enum
        // types.
        Status set = index == 0   ? set_style(kDrumKits, part, style, out.drums)
                     : index == 1 ? set_style(kBassStyles, part, style, out.bass)
                     : index == 2 ? set_style(kPadStyles, part, style, out.pad)
                                  : set_style(kLeadStyles, part, style, out.lead);
        if (!set) return set;
    }
    for (std::size_t i = 0; i < kParts.size(); ++i)
        if (!seen[i])
            return Error{"no " + quoted(kParts[i]) + " (give every part a style, or \"" +
                         std::string(kParts[i]) + " none\")"};
    return Ok{};
}

// Keeps the tracks in the order they are written. "none" counts only when it is the whole value
// and leaves the list empty; in "Easy, none" it is an unknown difficulty.
Status parse_tracks(std::string_view text, std::vector<Difficulty>& out) {
    if (text == "none") return Ok{};
    for (std::string_view part : split(text, ',')) {
        auto difficulty = find_name(kModes, part);
        if (!difficulty)
            return Error{"unknown difficulty " + quoted(part) +
                         " (expected Easy, Normal, Hard or Crazy, or \"none\")"};
        if (std::find(out.begin(), out.end(), *difficulty) != out.end())
            return Error{quoted(part) + " is given twice"};
        out.push_back(*difficulty);
    }
    return Ok{};
}

Status parse_yes_no(std::string_view text, bool& out) {
    if (text != "yes" && text != "no") return Error{"expected yes or no, got " + quoted(text)};
    out = text == "yes";
    return Ok{};
}

// Intro, verses and choruses of eight bars taking turns, outro: a plain pop form.
std::vector<SectionPlan> default_form(int bars) {
    // Too short for an intro and an outro, so the song is a single verse.
    if (bars < 8) return {{SectionKind::Verse, bars}};
    const int edge = bars < 16 ? 2 : 4;
    std::vector<SectionPlan> form{{SectionKind::Intro, edge}};
    int middle = bars - 2 * edge;
    for (bool chorus = false; middle > 0; chorus = !chorus) {
        // The last middle section takes what is left, so the form always adds up to `bars`. For 20
        // bars the edges are 4 and the middle is 12: intro 4, verse 8, chorus 4, outro 4.
        const int take = std::min(8, middle);
        form.push_back({chorus ? SectionKind::Chorus : SectionKind::Verse, take});
        middle -= take;
    }
    form.push_back({SectionKind::Outro, edge});
    return form;
}

std::string format_seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

} // namespace

std::string_view mode_name(Difficulty difficulty) {
    for (const auto& [name, value] : kModes)
        if (value == difficulty) return name;
    return "?";
}

std::string_view section_kind_name(SectionKind kind) {
    for (const auto& [name, value] : kSectionKinds)
        if (value == kind) return name;
    return "?";
}

int SongDescription::bars() const {
    int total = 0;
    for (const SectionPlan& section : sections)
        total += section.bars;
    return total;
}

// Only tempo and swing come from the description. The other fields keep BeatGrid's defaults: four
// steps to a beat, four beats to a bar, first beat at 0.
BeatGrid SongDescription::grid() const {
    BeatGrid grid;
    grid.bpm = bpm;
    grid.swing_percent = swing_percent;
    return grid;
}

// At 120 BPM a bar lasts 2 s, so 32 bars last 64 s.
double SongDescription::seconds() const {
    return bars() * grid().bar_seconds();
}

// `file` is not opened here; it is kept in the song and starts the error messages.
platform::Result<SongDescription> parse_description(std::string_view text,
                                                    const std::string& file) {
    SongDescription song;
    song.file = file;
    Length length;
    std::map<std::string, int, std::less<>> seen; // key -> line

    using Handler = std::function<Status(std::string_view)>;
    // The handlers write to the locals above by reference, so they must not outlive this call.
    // Each gets a trimmed value that is not empty and reports only what is wrong with it; the loop
    // below adds the file, line and key. Being an ordered map, it also lists the known keys
    // alphabetically in the unknown-key error.
    const std::map<std::string_view, Handler> handlers = {
        {"name",
         [&](std::string_view v) -> Status {
             // Called only for its check: a name it can't turn into an object name is refused, and
             // the result itself is dropped.
             if (auto names = tapline::object_name_for(v); !names) return names.error();
             song.name = std::string(v);
             return Ok{};
         }},
        {"title",
         [&](std::string_view v) -> Status {
             song.title = std::string(v);
             return Ok{};
         }},
        {"bpm", [&](std::string_view v) { return number_in(v, kMinBpm, kMaxBpm, song.bpm); }},
        {"key",
         [&](std::string_view v) -> Status {
             auto key = parse_key(v);
             if (!key) return key.error();
             song.key = *key;
             return Ok{};
         }},
        {"length", [&](std::string_view v) { return parse_length(v, length); }},
        {"sections", [&](std::string_view v) { return parse_sections(v, song.sections); }},
        {"instruments", [&](std::string_view v) { return parse_instruments(v, song.instruments); }},
        {"swing", [&](std::string_view v) { return number_in(v, 50, 75, song.swing_percent); }},
        {"seed",
         [&](std::string_view v) -> Status {
             // whole_number won't do here, since int ends at 2147483647 and a seed may use all 32
             // bits. Parsing as unsigned also refuses a minus sign.
             std::uint32_t value = 0;
             const char* end = v.data() + v.size();
             auto [ptr, ec] = std::from_chars(v.data(), end, value);
             if (ec != std::errc{} || ptr != end || v.empty())
                 return Error{"expected a whole number from 0 to 4294967295, got " + quoted(v)};
             song.seed = value;
             return Ok{};
         }},
        {"music",
         [&](std::string_view v) -> Status {
             if (v != "shipped" && v != "cloud")
                 return Error{"expected shipped or cloud, got " + quoted(v)};
             song.music = v == "shipped" ? MusicPlace::Shipped : MusicPlace::Cloud;
             return Ok{};
         }},
        {"tracks", [&](std::string_view v) { return parse_tracks(v, song.tracks); }},
        {"tutorial", [&](std::string_view v) { return parse_yes_no(v, song.tutorial); }},
    };

    int number = 0;
    for (std::string_view line : split(text, '\n')) {
        // Counted before blank lines and comments are skipped, so that the numbers in errors match
        // the file.
        ++number;
        // The line is already trimmed, so an indented # starts a comment too. A # further along is
        // part of the value.
        if (line.empty() || line.front() == '#') continue;
        const std::string at = file + ":" + std::to_string(number) + ": ";
        // Splits at the first colon only, so "title: One: Two" gives the title "One: Two".
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return Error{at + "expected \"key: value\", got " + quoted(line)};
        const std::string_view key = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        auto handler = handlers.find(key);
        if (handler == handlers.end()) {
            std::string known;
            for (const auto& [name, _] : handlers)
                known += (known.empty() ? "" : ", ") + std::string(name);
            return Error{at + "unknown key " + quoted(key) + " (known keys: " + known + ")"};
        }
        if (auto earlier = seen.find(key); earlier != seen.end())
            return Error{at + std::string(key) + ": given twice (first on line " +
                         std::to_string(earlier->second) + ")"};
        seen.emplace(std::string(key), number);
        if (value.empty()) return Error{at + std::string(key) + ": no value"};
        if (Status parsed = handler->second(value); !parsed)
            return Error{at + std::string(key) + ": " + parsed.error().message};
    }

    // The other keys are optional, except that sections or length must be there, as checked next.
    for (std::string_view required : {"name", "bpm", "key", "instruments", "music", "tracks"})
        if (!seen.contains(required))
            return Error{file + ": missing \"" + std::string(required) + ":\""};
    if (!seen.contains("sections") && !seen.contains("length"))
        return Error{file + ": missing \"sections:\" (or a \"length:\" to fill with a plain form)"};

    // Has to wait until every line is read, because bpm may come after length in the file.
    const double bar_seconds = song.grid().bar_seconds();
    if (song.sections.empty()) {
        // With no sections a length must have been given, so one of the two values is set. Seconds
        // are rounded to the nearest bar: 80 s at 100 BPM is 80 / 2.4 = 33.3, so 33 bars. The
        // lower limit of 1 keeps a very short length from rounding to no bars at all.
        const long bars =
            length.bars ? *length.bars : std::max(1L, std::lround(*length.seconds / bar_seconds));
        // Checked before the form is laid out: a length of a billion bars is a billion sections.
        if (bars > kMaxBars)
            return Error{file + ": " + std::to_string(bars) + " bars is more than " +
                         std::to_string(kMaxBars)};
        song.sections = default_form(static_cast<int>(bars));
    } else if (length.bars && *length.bars != song.bars()) {
        return Error{file + ": length is " + std::to_string(*length.bars) +
                     " bars, but the sections add up to " + std::to_string(song.bars())};
    } else if (length.seconds && std::abs(*length.seconds - song.seconds()) > bar_seconds) {
        // Bars have to agree exactly, but seconds may be off by up to one bar. At 120 BPM, 40 bars
        // last 80 s, so any length from 78 to 82 s passes.
        return Error{file + ": length is " + format_seconds(*length.seconds) +
                     ", but the sections last " + format_seconds(song.seconds()) + " at " +
                     std::to_string(song.bpm) + " BPM"};
    }
    // Needed for sections written out by hand, which did not go through the check above.
    if (song.bars() > kMaxBars)
        return Error{file + ": " + std::to_string(song.bars()) + " bars is more than " +
                     std::to_string(kMaxBars)};
    if (song.tutorial && song.tracks.empty())
        return Error{file + ": tutorial: yes needs at least one track"};
    if (song.title.empty()) song.title = song.name;
    return song;
}

platform::Result<SongDescription> load_description(const std::filesystem::path& file) {
    auto text = platform::read_file(file);
    if (!text) return text.error();
    return parse_description(*text, file.string());
}

// All or nothing: the first file that fails to load ends the call with its error, and no songs are
// returned.
platform::Result<std::vector<SongDescription>>
load_descriptions(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With `ec` passed in, a folder that can't be opened gives an empty loop instead of an
    // exception, and the check below reports it. Subfolders are not searched.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            files.push_back(entry.path());
    if (ec) return platform::make_error(folder.string(), "cannot list the folder: " + ec.message());
    // Directory order is unspecified; sorting gives the same song order, and the same first error,
    // on each run.
    std::sort(files.begin(), files.end());
    std::vector<SongDescription> songs;
    for (const auto& file : files) {
        auto song = load_description(file);
        if (!song) return song.error();
        songs.push_back(std::move(*song));
    }
    // Compares each song with the ones before it, so the error is put on the later file and names
    // the earlier one: if a.txt and b.txt share a name, b.txt is reported.
    for (std::size_t i = 0; i < songs.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (songs[i].name == songs[j].name)
                return platform::make_error(songs[i].file, "name \"" + songs[i].name +
                                                               "\" is taken by " + songs[j].file);
    return songs;
}

} // namespace tapline::songgen
