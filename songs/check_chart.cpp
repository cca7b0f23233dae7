/*
 * Turns chart text into a chart and a list of findings in one pass, and prints the findings for
 * the command line. The JSON parser sends events to ChartReader, which keeps a stack of open
 * containers, works out which slot a value fills, and stores the value or reports it to Findings.
 * A note is checked when it ends, the notes of a track against each other when the track ends, and
 * the chart when the root object ends. Broken notes and tracks leave gaps, so the indexes in
 * messages match the text.
 */
#include "songs/check_chart.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <system_error>
#include <tuple>

#include "platform/charconv.h"
#include "platform/resources.h"

namespace tapline {

namespace {

using Json = nlohmann::json;

struct Place {
    std::optional<int> track;
    std::optional<int> note;
};

// Gathers the findings of one file and puts the file's name on each. It keeps a reference to that
// name, so the string must outlive it.
class Findings {
public:
    explicit Findings(const std::string& file) : m_file(file) {}

    void error(Place place, std::string message) {
        add(ChartSeverity::Error, place, std::move(message));
    }
    void warning(Place place, std::string message) {
        add(ChartSeverity::Warning, place, std::move(message));
    }
    void clear() { m_list.clear(); }

    // Findings come out of the reading grouped by rule; a person wants them in file order.
    std::vector<ChartDiagnostic> take() && {
        // An empty optional sorts before any number, so findings about the whole file come first,
        // and those about a whole track before those about its notes. The stable sort keeps
        // findings with the same place in the order they were reported.
        std::stable_sort(m_list.begin(), m_list.end(), [](const auto& a, const auto& b) {
            return std::tie(a.track, a.note) < std::tie(b.track, b.note);
        });
        return std::move(m_list);
    }

private:
    void add(ChartSeverity severity, Place place, std::string message) {
        m_list.push_back({severity, m_file, place.track, place.note, std::move(message)});
    }

    const std::string& m_file;
    std::vector<ChartDiagnostic> m_list;
};

std::string number_text(float value) {
    char buffer[32];
    auto end = platform::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// nlohmann's messages start with "[json.exception.parse_error.101] parse error at line 1,
// column 2: ..."; the line and column are what a person needs.
std::string json_error_text(const nlohmann::detail::exception& error) {
    std::string what = error.what();
    if (auto bracket = what.find("] "); bracket != std::string::npos) what.erase(0, bracket + 2);
    if (what.starts_with("parse error at ")) what.erase(0, 15);
    return what;
}

using TrackNotes = std::vector<std::optional<SongNote>>;

// Array order is spawn order, so every step back in time is a fault of its own.
void check_order(const TrackNotes& notes, int track, Findings& findings) {
    std::optional<int> previous;
    for (int i = 0; i < int(notes.size()); ++i) {
        if (!notes[i]) continue;
        // A note is compared with the last readable one before it, not with the latest time so
        // far: for 1, 5, 3, 4 only the 3 is reported. Equal times pass, so notes may fall due
        // together.
        if (previous && notes[i]->time < notes[*previous]->time) {
            findings.error({track, i}, "out of time order: " + number_text(notes[i]->time) +
                                           " s comes after note " + std::to_string(*previous) +
                                           " at " + number_text(notes[*previous]->time) + " s");
        }
        previous = i;
    }
}

void check_labels(const TrackNotes& notes, int track, Findings& findings) {
    for (int i = 0; i < int(notes.size()); ++i) {
        // Only a warning, so a chart with labels the board does not know can still be played.
        if (notes[i] && !is_note_label(notes[i]->name))
            findings.warning({track, i}, "unknown note label \"" + notes[i]->name +
                                             "\": the game skips this note");
    }
}

// A held hold stays the front note, so whatever is due before it ends has to wait. Notes with
// unknown labels never reach the board and cannot wait.
void check_holds(const TrackNotes& notes, int track, Findings& findings) {
    std::optional<int> next;
    // Going backwards keeps `next` at the nearest playable note behind the current one, whatever
    // gaps or unknown labels lie between.
    for (int i = int(notes.size()) - 1; i >= 0; --i) {
        if (!notes[i] || !is_note_label(notes[i]->name)) continue;
        const SongNote& note = *notes[i];
        float end = note.time + note.duration;
        // A hold at 2 s lasting 3 s ends at 5 s: a next note at 4 s gives a warning, one at
        // exactly 5 s does not.
        if (note.name == note_label::TouchLong && next && notes[*next]->time < end) {
            findings.warning({track, i}, "hold ends at " + number_text(end) + " s, after note " +
                                             std::to_string(*next) + " is due at " +
                                             number_text(notes[*next]->time) +
                                             " s: the notes behind it wait");
        }
        next = i;
    }
}

// What a value at the current place of the text is read into.
enum class Slot {
    Chart,      // the root value
    Header,     // chart key
    Tracks,     // chart key
    BPM,        // header key
    HeaderName, // header key
    Track,      // an element of "tracks"
    Mode,       // track key
    Notes,      // track key
    Note,       // an element of "notes"
    NoteName,   // note key
    Time,       // note key
    Duration,   // note key
    Unknown,    // a key the game does not read: skipped, whatever it holds
};

// The two changing halves of wrong_kind's message, as in "a track must be an object, not null".
struct Expected {
    const char* subject;
    const char* kind;
};

Expected expected(Slot slot) {
    switch (slot) {
    case Slot::Chart:
        return {"the chart", "an object"};
    case Slot::Header:
        return {"\"header\"", "an object"};
    case Slot::Tracks:
        return {"\"tracks\"", "an array"};
    case Slot::BPM:
        return {"\"header.BPM\"", "a 32-bit integer"};
    case Slot::HeaderName:
        return {"\"header.name\"", "a string"};
    case Slot::Track:
        return {"a track", "an object"};
    case Slot::Mode:
        return {"\"mode\"", "a string"};
    case Slot::Notes:
        return {"\"notes\"", "an array"};
    case Slot::Note:
        return {"a note", "an object"};
    case Slot::NoteName:
        return {"\"name\"", "a string"};
    case Slot::Time:
        return {"\"time\"", "a number"};
    case Slot::Duration:
        return {"\"duration\"", "a number"};
    case Slot::Unknown:
        break;
    }
    // wrong_kind returns before it asks about Unknown, so this answer only completes the function.
    return {"a value", "anything"};
}

// Reads the chart straight from the parser's events: a tree of the whole text would cost as
// much again as the parsing (a long chart is read while the player waits). Every value is
// checked for its kind as it arrives; the rules between notes run when a track ends.
class ChartReader final : public nlohmann::json_sax<Json> {
public:
    // The chart is filled in place while the text is parsed. The reader owns neither object, so
    // both must outlive it.
    ChartReader(SongNoteData& chart, Findings& findings) : m_chart(chart), m_findings(findings) {}

    bool null() override { return scalar("null"); }
    bool boolean(bool) override { return scalar("a boolean"); }
    bool number_integer(number_integer_t value) override {
        // The value goes on as a double for the range checks, and as text so that a message shows
        // the integer with all its digits.
        return number(double(value), std::to_string(value));
    }
    bool number_unsigned(number_unsigned_t value) override {
        return number(double(value), std::to_string(value));
    }
    bool number_float(number_float_t value, const string_t& text) override {
        return number(value, text);
    }
    bool binary(binary_t&) override { return scalar("a binary value"); }

    bool string(string_t& value) override {
        if (m_skip_depth) return true;
        switch (Slot slot = current_slot()) {
        case Slot::HeaderName:
            m_chart.header.name = value;
            break;
        case Slot::Mode:
            m_track.mode = value;
            break;
        case Slot::NoteName:
            m_note.name = value;
            break;
        default:
            wrong_kind(slot, "a string");
            break;
        }
        return true;
    }

    bool key(string_t& key) override {
        // The slot stays in the innermost frame until the value arrives and current_slot() asks
        // for it. Keys inside a skipped value must not be stored, because the innermost frame is
        // then the container around that value.
        if (!m_skip_depth) m_frames.back().key = slot_of_key(m_frames.back().container, key);
        return true;
    }

    bool start_object(std::size_t) override {
        if (m_skip_depth) return skip_more();
        switch (Slot slot = current_slot()) {
        case Slot::Chart:
            return enter(Container::Chart);
        case Slot::Header:
            return enter(Container::Header);
        case Slot::Track:
            start_track();
            return enter(Container::Track);
        case Slot::Note:
            m_note = SongNote{};
            // One m_note serves all notes in turn, so both the note and its flag are reset here;
            // otherwise a broken note would spoil the next one.
            m_note_ok = true;
            return enter(Container::Note);
        default:
            wrong_kind(slot, "an object");
            // The depth rises to 1 here, and everything up to the matching end is ignored, so one
            // misplaced object gives one finding and not one for each value in it.
            return skip_more();
        }
    }

    bool start_array(std::size_t) override {
        if (m_skip_depth) return skip_more();
        switch (Slot slot = current_slot()) {
        case Slot::Tracks:
            // Noted as soon as the array opens, so that end_chart() can tell an empty "tracks"
            // from a missing one.
            m_tracks_read = true;
            return enter(Container::Tracks);
        case Slot::Notes:
            m_track_notes.clear(); // of a repeated key only the last counts, as in a tree
            return enter(Container::Notes);
        default:
            wrong_kind(slot, "an array");
            return skip_more();
        }
    }

    // Objects and arrays can share one ending, because the frame on the stack says which container
    // is closing.
    bool end_object() override { return leave(); }
    bool end_array() override { return leave(); }

    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        // Findings about the part before the break would only distract from it.
        m_findings.clear();
        m_findings.error({}, "not valid JSON: " + json_error_text(error));
        // The other callbacks answer true even for a wrong value, so one run reports as many
        // faults as it can; only text that is not JSON stops the parser.
        return false;
    }

private:
    enum class Container { Chart, Header, Tracks, Track, Notes, Note };
    struct Frame {
        Container container;
        Slot key = Slot::Unknown; // for objects: the slot of the last key
    };

    // The same key means different things in different containers: "name" is HeaderName in the
    // header and NoteName in a note.
    static Slot slot_of_key(Container container, std::string_view key) {
        switch (container) {
        case Container::Chart:
            return key == "header" ? Slot::Header : key == "tracks" ? Slot::Tracks : Slot::Unknown;
        case Container::Header:
            return key == "BPM" ? Slot::BPM : key == "name" ? Slot::HeaderName : Slot::Unknown;
        case Container::Track:
            return key == "mode" ? Slot::Mode : key == "notes" ? Slot::Notes : Slot::Unknown;
        case Container::Note:
            return key == "name"       ? Slot::NoteName
                   : key == "time"     ? Slot::Time
                   : key == "duration" ? Slot::Duration
                                       : Slot::Unknown;
        default:
            return Slot::Unknown;
        }
    }

    // An element of an array gets its slot from the container, a value in an object from the key
    // before it. With no container open, the value is the root.
    Slot current_slot() const {
        if (m_frames.empty()) return Slot::Chart;
        switch (m_frames.back().container) {
        case Container::Tracks:
            return Slot::Track;
        case Container::Notes:
            return Slot::Note;
        default:
            return m_frames.back().key;
        }
    }

    // The count of tracks stored so far is the index of the one being read. This holds only
    // because a broken track is stored too, and note_index() depends on gaps in the same way.
    int track_index() const { return int(m_chart.tracks.size()); }
    int note_index() const { return int(m_track_notes.size()); }

    Place place_of(Slot slot) const {
        switch (slot) {
        case Slot::Track:
        case Slot::Mode:
        case Slot::Notes:
            return {track_index(), std::nullopt};
        case Slot::Note:
        case Slot::NoteName:
        case Slot::Time:
        case Slot::Duration:
            return {track_index(), note_index()};
        // The header, its fields and "tracks" itself belong to no track, so their findings are
        // about the whole file.
        default:
            return {};
        }
    }

    // A value of the wrong kind: reported, and whatever it belongs to is marked broken.
    void wrong_kind(Slot slot, const std::string& got) {
        if (slot == Slot::Unknown) return;
        auto [subject, kind] = expected(slot);
        // Reporting has to come before mark_broken(): for a track or a note that call adds the
        // gap, and the message would then name the next index.
        error(slot, std::string(subject) + " must be " + kind + ", not " + got);
        mark_broken(slot);
    }

    void mark_broken(Slot slot) {
        switch (slot) {
        // A broken element is kept as a gap, so that the next one keeps its index.
        case Slot::Track:
            // The empty track also keeps end_chart() from calling "tracks" empty when it held only
            // broken elements.
            m_chart.tracks.emplace_back();
            break;
        case Slot::Note:
            m_track_notes.emplace_back();
            break;
        case Slot::Tracks:
            m_tracks_wrong = true;
            break;
        case Slot::Mode:
            m_mode_wrong = true;
            break;
        case Slot::Notes:
            m_notes_wrong = true;
            break;
        case Slot::NoteName:
        case Slot::Time:
        case Slot::Duration:
            // The note is not dropped yet, since more of its fields may follow; end_note() turns
            // it into a gap.
            m_note_ok = false;
            break;
        default:
            break;
        }
    }

    void error(Slot slot, std::string message) { m_findings.error(place_of(slot), message); }

    bool scalar(const std::string& got) {
        if (!m_skip_depth) wrong_kind(current_slot(), got);
        return true;
    }

    // `text` is the number as written, for the messages.
    bool number(double value, const std::string& text) {
        if (m_skip_depth) return true;
        Slot slot = current_slot();
        if (slot == Slot::BPM) {
            constexpr double low = std::numeric_limits<std::int32_t>::min();
            constexpr double high = std::numeric_limits<std::int32_t>::max();
            // 120 and 120.0 are accepted, 120.5 is not. A double holds both 32-bit limits exactly,
            // so the comparison at the ends is exact.
            if (value == std::trunc(value) && value >= low && value <= high)
                m_chart.header.BPM = std::int32_t(value);
            else
                wrong_kind(slot, "the number " + text);
        } else if (slot == Slot::Time || slot == Slot::Duration) {
            seconds(slot, value, text);
        } else {
            wrong_kind(slot, "the number " + text);
        }
        return true;
    }

    // `time` and `duration` are read by the game as 32-bit floats.
    void seconds(Slot slot, double value, const std::string& text) {
        const char* name = slot == Slot::Time ? "time" : "duration";
        // This test must come before the conversion, because converting a double outside the float
        // range is undefined. 1e39, for example, stops here.
        if (std::fabs(value) > FLT_MAX) {
            error(slot, std::string(name) + " is not a finite 32-bit number (" + text + ")");
            mark_broken(slot);
            return;
        }
        float seconds = float(value);
        if (seconds < 0) {
            error(slot, std::string(name) + " is negative (" + text + ")");
            mark_broken(slot);
            return;
        }
        // The limit is 10800 s, and a value of exactly that still passes.
        if (seconds > kMaxNoteSeconds) {
            error(slot, std::string(name) + " is past the " + number_text(kMaxNoteSeconds) +
                            " s the board can place (" + text + ")");
            mark_broken(slot);
            return;
        }
        (slot == Slot::Time ? m_note.time : m_note.duration) = seconds;
    }

    void end_note() {
        // Each part may be within reach while the hold's end is not.
        if (m_note_ok && m_note.time + m_note.duration > kMaxNoteSeconds) {
            error(Slot::Note, "the note ends at " + number_text(m_note.time + m_note.duration) +
                                  " s, past the " + number_text(kMaxNoteSeconds) +
                                  " s the board can place");
            m_note_ok = false;
        }
        // One entry goes in for each note object, readable or not, which keeps the list in step
        // with the indexes of the text.
        m_track_notes.push_back(m_note_ok ? std::optional(std::move(m_note)) : std::nullopt);
    }

    // One set of members serves all tracks in turn; what the track before left in them would
    // otherwise show up in this one.
    void start_track() {
        m_track = SongNoteTrack{};
        m_track_notes.clear();
        m_notes_wrong = m_mode_wrong = false;
    }

    void end_track() {
        // Taken before the track is stored at the end of this method, since storing it moves
        // track_index() on by one.
        int index = track_index();
        Place place{index, std::nullopt};
        // A "mode" of the wrong kind has been reported already; looking up the name left in
        // m_track would add a second error for the same fault.
        if (!m_mode_wrong) {
            if (auto difficulty = m_track.GetDifficulty(); !difficulty)
                m_findings.error(place, difficulty.error().message);
        }
        // The list counts gaps too, so a track whose notes are all broken is not also said to have
        // none.
        if (!m_notes_wrong && m_track_notes.empty())
            m_findings.error(place, "the track has no notes");
        // The three checks need the list with its gaps, because they report a note by its position
        // there.
        check_order(m_track_notes, index, m_findings);
        check_labels(m_track_notes, index, m_findings);
        check_holds(m_track_notes, index, m_findings);
        // The gaps are dropped only now, so positions in the stored track can differ from those in
        // the findings. That happens only in a chart with an error, as each gap comes with one.
        m_track.notes.reserve(m_track_notes.size());
        for (auto& note : m_track_notes)
            if (note) m_track.notes.push_back(std::move(*note));
        m_chart.tracks.push_back(std::move(m_track));
    }

    void end_chart() {
        // A "tracks" of the wrong kind has its own error, and saying that the key is missing would
        // contradict it.
        if (m_tracks_wrong) return;
        if (!m_tracks_read)
            m_findings.error({}, "no \"tracks\": the chart has no track to play");
        else if (m_chart.tracks.empty())
            m_findings.error({}, "\"tracks\" is empty: the chart has no track to play");
    }

    bool enter(Container container) {
        m_frames.push_back({container});
        return true;
    }

    bool leave() {
        // Each skipped start raised the depth by one and its end takes that back: for a "header"
        // holding [[1]] it goes 1, 2, 1, 0. Skipped containers have no frame, so nothing may be
        // popped for them.
        if (m_skip_depth) {
            --m_skip_depth;
            return true;
        }
        Container container = m_frames.back().container;
        // The frame goes first; the end_ methods work from the members and from slots they name
        // themselves, not from the stack.
        m_frames.pop_back();
        if (container == Container::Note) end_note();
        if (container == Container::Track) end_track();
        if (container == Container::Chart) end_chart();
        return true;
    }

    // Inside a value the game does not read (or of the wrong kind) only the depth matters.
    bool skip_more() {
        ++m_skip_depth;
        return true;
    }

    SongNoteData& m_chart;
    Findings& m_findings;
    // The containers being read, innermost last.
    std::vector<Frame> m_frames;
    // How many containers are open inside a value that is being ignored; 0 while values are read.
    int m_skip_depth = 0;

    // Both are for end_chart(): whether a "tracks" array was opened, and whether the key held
    // something else.
    bool m_tracks_read = false;
    bool m_tracks_wrong = false;

    // The track being read. Its notes collect in the list below, gaps included, and move into it
    // when it ends.
    SongNoteTrack m_track;
    TrackNotes m_track_notes;
    // These two record that a key of the current track had a value of the wrong kind, so that
    // end_track() does not report it again.
    bool m_notes_wrong = false;
    bool m_mode_wrong = false;

    SongNote m_note;
    // False once a field of the current note has been refused.
    bool m_note_ok = true;
};

} // namespace

// Warnings do not count: a chart that has nothing else is fit for play.
bool ChartCheck::has_error() const {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const auto& d) { return d.severity == ChartSeverity::Error; });
}

// When there are errors the chart may be only partly filled, so a caller should ask has_error()
// before using it.
ChartCheck read_and_check_chart(std::string_view text, const std::string& file) {
    ChartCheck check;
    Findings findings(file);
    ChartReader reader(check.chart, findings);
    // The returned flag is not needed, because a failed parse has already left its error in
    // `findings` through parse_error().
    Json::sax_parse(text.begin(), text.end(), &reader);
    check.diagnostics = std::move(findings).take();
    return check;
}

std::vector<ChartDiagnostic> check_chart(std::string_view text, const std::string& file) {
    return read_and_check_chart(text, file).diagnostics;
}

// Gives, for example, "a.json: track 0, note 3: error: ..."; a finding about the whole file has no
// track part.
std::string format_diagnostic(const ChartDiagnostic& diagnostic) {
    std::string line = diagnostic.file + ": ";
    if (diagnostic.track) {
        line += "track " + std::to_string(*diagnostic.track);
        if (diagnostic.note) line += ", note " + std::to_string(*diagnostic.note);
        line += ": ";
    }
    line += diagnostic.severity == ChartSeverity::Error ? "error: " : "warning: ";
    line += diagnostic.message;
    return line;
}

// Answers the exit code: 0 when no chart has an error, even if there are warnings, 1 when one has,
// and 2 when no file was named or one could not be read. A bad file does not stop the ones after
// it. Findings go to `out`, reading failures to `err`.
int run_check_chart(std::span<const std::string> files, std::ostream& out, std::ostream& err) {
    if (files.empty()) {
        err << "usage: tapline check-chart FILE...\n";
        return 2;
    }
    int code = 0;
    for (const std::string& file : files) {
        // An open directory reads as empty text on Linux; it is not a chart that says nothing.
        std::error_code ignored;
        if (std::filesystem::is_directory(file, ignored)) {
            err << file << ": cannot read: it is a directory\n";
            code = 2;
            continue;
        }
        auto text = platform::read_named_file(file);
        if (!text) {
            err << text.error().message << '\n';
            code = 2;
            continue;
        }
        for (const ChartDiagnostic& diagnostic : check_chart(*text, file)) {
            out << format_diagnostic(diagnostic) << '\n';
            // The maximum keeps a 2 from an earlier unreadable file, which a plain assignment
            // would lower to 1.
            if (diagnostic.severity == ChartSeverity::Error) code = std::max(code, 1);
        }
    }
    return code;
}

} // namespace tapline
