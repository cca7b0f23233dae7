/*
 * Converts the player record to JSON text and back, tolerating damaged input. On the way out the
 * whole record becomes an ordered JSON object, whose float fields are then rewritten as short
 * decimals and whose optional parts are erased while they are at their defaults. On the way in the
 * parsed object goes through small readers that start from a default record, overwrite a field
 * when its stored value is usable and append a message to one shared problem list when it is not.
 * A caller can take the partly read record with its problems, or use the strict variant, which
 * turns any problem into an error.
 */
#include "player/user_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/charconv.h"
#include "platform/resources.h"
#include "player/online_settings.h"

namespace {

// The float as the shortest decimal that reads back as the same float: 0.2f is written "0.2",
// not the "0.20000000298023224" of its double widening.
double shortest_decimal(float value) {
    char text[32];
    auto written = platform::to_chars(text, text + sizeof text, value);
    double shortest = value;
    platform::from_chars(text, written.ptr, shortest);
    return shortest;
}

} // namespace

// Grows the list to the catalogue's size and never shrinks it, so results beyond a smaller
// catalogue stay stored. A count of 0 therefore just gives access to the list as it is. Growing
// may move the records, which ends references taken earlier.
std::vector<SongUserData>& UserData::SongUserData(int catalogueSongCount) {
    // At once, not one record at a time: a large catalogue grows it by many thousands.
    if (static_cast<int>(songUserData.size()) < catalogueSongCount)
        songUserData.resize(static_cast<std::size_t>(catalogueSongCount));
    return songUserData;
}

// The full record is written first and then corrected field by field. Whatever is erased here must
// come back as its default when the key is missing on reading, which holds because the readers
// leave a field alone when its key is absent.
nlohmann::ordered_json user_data_to_json(const UserData& userData) {
    nlohmann::ordered_json j = platform::to_record_json(userData);
    // A delay that is not a number would be written as null, which no later run could read back:
    // the whole record would be lost for one bad field.
    float delay = std::isfinite(userData.soundDelay) ? userData.soundDelay : UserData{}.soundDelay;
    // Assigning to a key that an ordered_json already holds keeps its position, so the correction
    // does not reorder the stored text.
    j["soundDelay"] = shortest_decimal(delay);
    // A player without songs of their own keeps the record's older form, byte for byte.
    if (userData.mySongUserData.empty()) j.erase("mySongUserData");
    // Likewise a player who never went online.
    if (userData.onlineName.empty()) j.erase("onlineName");
    if (userData.onlineServer.empty()) j.erase("onlineServer");
    // Likewise a player who never changed an option.
    if (userData.options == PlayerOptions{})
        j.erase("options");
    else {
        j["options"]["scrollSpeed"] = shortest_decimal(userData.options.scrollSpeed);
        j["options"]["easyScrollSpeed"] = shortest_decimal(userData.options.easyScrollSpeed);
    }
    return j;
}

std::string user_data_to_text(const UserData& userData) {
    return user_data_to_json(userData).dump();
}

namespace {

using Json = nlohmann::ordered_json;

// Held as a double because the fractional branch of read_count clamps with it. 2147483647 fits a
// double exactly, so the casts back to integer types in the other branches lose nothing.
constexpr double kMaxCount = std::numeric_limits<std::int32_t>::max();

// Reads the fields of one JSON object into a record, each on its own: a bad field is named in
// `problems` and read as well as it can be, never a reason to lose the others.
class FieldReader {
public:
    // `where` names the text's source, `path` the object inside it ("" or "songUserData[2].").
    FieldReader(const Json& object, const std::string& where, std::string path,
                std::vector<std::string>& problems)
        : m_object(object), m_where(where), m_path(std::move(path)), m_problems(problems) {}

    // An out-of-range count is still used, at the nearest value that fits, so the assignment
    // follows the problem message instead of being skipped. Stored -5 gives 0, 3000000000 gives
    // 2147483647 and 2.5 gives 2, each with a message; 7.0 gives 7 without one.
    void count(std::string_view key, std::int32_t& field) {
        const Json* value = find(key);
        if (!value) return;
        if (!value->is_number()) return wrong_type(key, *value, "a number");
        auto read = read_count(*value);
        if (!read.exact)
            problem(key, value->dump() + " is not a count from 0 to " +
                             std::to_string(std::numeric_limits<std::int32_t>::max()) +
                             ": read as " + std::to_string(read.count));
        field = read.count;
    }

    void flag(std::string_view key, bool& field) {
        const Json* value = find(key);
        if (!value) return;
        if (!value->is_boolean()) return wrong_type(key, *value, "true or false");
        field = value->get<bool>();
    }

    void seconds(std::string_view key, float& field) {
        const Json* value = find(key);
        if (!value) return;
        if (!value->is_number()) return wrong_type(key, *value, "a number");
        const double seconds = value->get<double>();
        // The comparison is written negated so that a NaN would fail it too. It has to come before
        // the cast, since converting a double beyond the float range is undefined: 1e300 is
        // refused here and the field keeps its value. Negative delays pass.
        if (!(std::fabs(seconds) <= std::numeric_limits<float>::max()))
            return problem(key, value->dump() +
                                    " is beyond a 32-bit float: the new-record value is used");
        field = static_cast<float>(seconds);
    }

    // A whole number from `low` to `high`.
    void bounded(std::string_view key, std::int32_t& field, std::int32_t low, std::int32_t high) {
        const Json* value = find(key);
        if (!value) return;
        if (!value->is_number()) return wrong_type(key, *value, "a number");
        const double n = value->get<double>();
        // Unlike a count, a value outside the range is refused, not clamped: for 0 to 100, a
        // stored 101 or 80.5 leaves the field as it was, while 80.0 is whole and reads as 80.
        if (!(n >= low && n <= high && std::trunc(n) == n))
            return problem(key, value->dump() + " is not a whole number from " +
                                    std::to_string(low) + " to " + std::to_string(high) +
                                    ": the new-record value is used");
        field = static_cast<std::int32_t>(n);
    }

    // A number from `low` to `high` on a grid of `step`, read as the grid's nearest float.
    void stepped(std::string_view key, float& field, float low, float high, float step) {
        const Json* value = find(key);
        if (!value) return;
        if (!value->is_number()) return wrong_type(key, *value, "a number");
        const double n = value->get<double>();
        // The step is a float, so 0.1f widens to about 0.1000000015 and 1.2 divided by it gives
        // about 11.9999998, not 12. Rounding to 12 and allowing a difference below 1e-3 accepts
        // it, while 1.25 gives about 12.4999998 and is refused.
        const double steps = std::round(n / step);
        // The 1e-6 margin is for the limits, which are widened floats as well: a limit such as
        // 0.2f is slightly above the double 0.2, and a stored value exactly at the limit would
        // fail without it.
        if (!(n >= low - 1e-6 && n <= high + 1e-6 && std::fabs(n / step - steps) < 1e-3))
            return problem(key, value->dump() + " is not a step of " + shortest_text(step) +
                                    " from " + shortest_text(low) + " to " + shortest_text(high) +
                                    ": the new-record value is used");
        field = static_cast<float>(n);
    }

    // Takes any string, the empty one included. The key names read this way are judged later,
    // together, by KeyBindingProblem.
    void text(std::string_view key, std::string& field) {
        const Json* value = find(key);
        if (!value) return;
        if (!value->is_string()) return wrong_type(key, *value, "a string");
        field = value->get<std::string>();
    }

    void texts(std::string_view key, std::vector<std::string>& field) {
        const Json* value = find(key);
        if (!value) return;
        if (!value->is_array()) return wrong_type(key, *value, "an array");
        // Collected aside so that the field changes only when the whole array is good: one element
        // that is not a string refuses the list and leaves the field as it was.
        std::vector<std::string> list;
        for (const Json& element : *value) {
            if (!element.is_string()) return wrong_type(key, *value, "an array of strings");
            list.push_back(element.get<std::string>());
        }
        field = std::move(list);
    }

    // An array of the enumeration's integer values 0 ... `members` - 1.
    enum class Others { Drop, ReadAsFirst };
    // Drop suits a list used as a set, such as the tutorial's note types. ReadAsFirst with Keep
    // suits a list whose positions carry meaning, such as a song's ranks by track, where two
    // tracks may share a rank.
    enum class Repeats { Keep, Drop };
    template <class Enum>
    void enumerations(std::string_view key, std::vector<Enum>& field, int members, Others others,
                      Repeats repeats) {
        const Json* value = find(key);
        if (!value) return;
        if (!value->is_array()) return wrong_type(key, *value, "an array");
        std::vector<Enum> list;
        for (std::size_t i = 0; i < value->size(); ++i) {
            const Json& element = (*value)[i];
            std::string at(key);
            at += '[' + std::to_string(i) + ']';
            std::optional<Enum> member = enumeration<Enum>(element, members);
            if (!member) {
                std::string what =
                    element.dump() + " is not one of 0 to " + std::to_string(members - 1);
                if (others == Others::Drop) {
                    problem(at, what + ": dropped");
                    continue;
                }
                problem(at, what + ": read as 0");
                // The placeholder keeps later entries in their places: with five members, [4, 9,
                // 2] becomes [4, 0, 2]. Dropping the 9 would move the third track's rank to the
                // second.
                member = static_cast<Enum>(0);
            }
            // Compared with the entries accepted so far, so the first occurrence stays and the
            // order is kept. With five members and both modes on Drop, [1, 7, 1, 3] becomes [1, 3]
            // with a message for the 7 and one for the second 1.
            if (repeats == Repeats::Drop &&
                std::find(list.begin(), list.end(), *member) != list.end()) {
                problem(at, element.dump() + " is listed twice: dropped");
                continue;
            }
            list.push_back(*member);
        }
        // An empty array counts as a value and empties the field, whereas a missing key leaves it
        // untouched.
        field = std::move(list);
    }

    // A text the check accepts; another reads as blank.
    void text(std::string_view key, std::string& field,
              platform::Status (*check)(std::string_view)) {
        const Json* value = find(key);
        if (!value) return;
        if (!value->is_string()) return wrong_type(key, *value, "a text");
        const auto& text = value->get_ref<const std::string&>();
        // A refused text is not assigned, so it reads as blank only because the caller passes a
        // field that is still blank.
        if (auto checked = check(text); !checked)
            return problem(key, platform::quote_for_message(text) + ": " + checked.error().message +
                                    ": read as blank");
        field = text;
    }

    // Answers the array under `key`, or null when it is missing or not an array (then named).
    const Json* array(std::string_view key) {
        const Json* value = find(key);
        if (!value) return nullptr;
        if (!value->is_array()) {
            wrong_type(key, *value, "an array");
            return nullptr;
        }
        return value;
    }

    // Builds messages such as "<source>: songUserData[2].bestScore: ...". Public because the
    // functions that walk nested objects report faults of their own through it.
    void problem(std::string_view key, const std::string& what) {
        m_problems.push_back(m_where + ": " + m_path + std::string(key) + ": " + what);
    }

private:
    // Keeps the limits in messages readable, 0.1f as "0.1". to_chars writes no terminating zero,
    // so the string is built from the start and end pointers.
    static std::string shortest_text(float value) {
        char text[32];
        auto written = platform::to_chars(text, text + sizeof text, value);
        return std::string(text, written.ptr);
    }

    // The usable value, and whether it equals the stored number; when not, the caller reports it.
    struct Count {
        std::int32_t count;
        bool exact;
    };

    static Count read_count(const Json& value) {
        // Unsigned must be tested first, because is_number_integer is true for unsigned values
        // too. Read as a signed 64-bit number, 18446744073709551615 would turn into -1 and then 0
        // instead of the maximum.
        if (value.is_number_unsigned()) {
            const auto n = value.get<std::uint64_t>();
            return n > static_cast<std::uint64_t>(kMaxCount)
                       ? Count{std::numeric_limits<std::int32_t>::max(), false}
                       : Count{static_cast<std::int32_t>(n), true};
        }
        if (value.is_number_integer()) {
            const auto n = value.get<std::int64_t>();
            if (n < 0) return {0, false};
            return n > static_cast<std::int64_t>(kMaxCount)
                       ? Count{std::numeric_limits<std::int32_t>::max(), false}
                       : Count{static_cast<std::int32_t>(n), true};
        }
        // Decimals arrive here, and so do integers too large for 64 bits, which the parser stores
        // as doubles. Truncating and clamping before the cast keeps it defined: 1e20 gives
        // 2147483647, not exact.
        const double n = value.get<double>();
        const double limited = std::clamp(std::trunc(n), 0.0, kMaxCount);
        return {static_cast<std::int32_t>(limited), limited == n};
    }

    template <class Enum>
    static std::optional<Enum> enumeration(const Json& element, int members) {
        // Stricter than a count: 2.0 is refused although it is whole, because the parser stores it
        // as a floating-point number.
        if (!element.is_number_integer()) return std::nullopt;
        if (element.is_number_unsigned()) {
            const auto n = element.get<std::uint64_t>();
            // The range is checked at full 64-bit width before the cast, so a huge number cannot
            // narrow into a valid member.
            if (n >= static_cast<std::uint64_t>(members)) return std::nullopt;
            return static_cast<Enum>(n);
        }
        const auto n = element.get<std::int64_t>();
        if (n < 0 || n >= members) return std::nullopt;
        return static_cast<Enum>(n);
    }

    // A missing key gives null and is no problem: the field keeps its default, which is how
    // records without the optional parts load. A key that holds null is found, and then fails its
    // type check with a message.
    const Json* find(std::string_view key) const {
        auto it = m_object.find(key);
        return it == m_object.end() ? nullptr : &*it;
    }

    // Leaves the field alone, so the message is true as long as readers are given freshly made
    // records.
    void wrong_type(std::string_view key, const Json& value, const char* expected) {
        problem(key, "must be " + std::string(expected) + ", not " +
                         std::string(value.type_name()) + ": the new-record value is used");
    }

    // The object, the source name and the problem list are borrowed and must outlive the reader.
    // The path is owned, because callers pass temporaries.
    const Json& m_object;
    const std::string& m_where;
    std::string m_path;
    std::vector<std::string>& m_problems;
};

// These bound the values accepted from the store. When an enumeration gains a member its count
// must grow too, or a saved new note type is dropped and a saved new rank becomes 0 on the next
// load.
constexpr int kNoteTypeCount = 5;
constexpr int kGameRankCount = 5;

// `path` names the song's record in messages ("songUserData[2].").
SongUserData read_song(const Json& value, const std::string& where, const std::string& path,
                       std::vector<std::string>& problems) {
    SongUserData song;
    FieldReader fields(value, where, path, problems);
    fields.count("bestScore", song.bestScore);
    fields.enumerations("bestRankList", song.bestRankList, kGameRankCount,
                        FieldReader::Others::ReadAsFirst, FieldReader::Repeats::Keep);
    fields.count("clearCount", song.clearCount);
    fields.flag("isFavorite", song.isFavorite);
    fields.flag("isOpened", song.isOpened);
    fields.count("unlockPoint", song.unlockPoint);
    return song;
}

PlayerOptions read_options(const Json& value, const std::string& where,
                           std::vector<std::string>& problems) {
    PlayerOptions options;
    FieldReader fields(value, where, "options.", problems);
    fields.bounded("musicVolume", options.musicVolume, 0, 100);
    fields.bounded("effectVolume", options.effectVolume, 0, 100);
    fields.stepped("scrollSpeed", options.scrollSpeed, kMinScrollSpeed, kMaxScrollSpeed, 0.1f);
    fields.stepped("easyScrollSpeed", options.easyScrollSpeed, kMinScrollSpeed, kMaxScrollSpeed,
                   0.1f);
    fields.flag("hitSound", options.hitSound);
    fields.flag("hitErrorBar", options.hitErrorBar);
    // The keys are read into a copy and taken together or not at all, since a stored key can clash
    // with the default of one that is missing. The copy must be made after the volumes, speeds and
    // flags are read, or assigning it back would undo them. With tap keys ["A", "A"] the default
    // keys return but the stored volumes stay.
    PlayerOptions keys = options;
    fields.texts("tapKeys", keys.tapKeys);
    fields.text("slideLeftKey", keys.slideLeftKey);
    fields.text("slideRightKey", keys.slideRightKey);
    fields.text("spreadKey", keys.spreadKey);
    if (std::string conflict = KeyBindingProblem(keys); !conflict.empty())
        fields.problem("keys", conflict + ": the default keys are used");
    else
        options = keys;
    return options;
}

} // namespace

// Answers an empty string when the bindings are usable, otherwise the first problem found. Tap
// keys come first, then left, right and spread: with tap keys "A" and "S" and "A" for slide left,
// the third entry matches the first and "A" is reported as bound twice.
std::string KeyBindingProblem(const PlayerOptions& options) {
    if (options.tapKeys.empty() || options.tapKeys.size() > 3)
        return "one to three tap keys are needed, not " + std::to_string(options.tapKeys.size());
    std::vector<std::string> all = options.tapKeys;
    all.insert(all.end(), {options.slideLeftKey, options.slideRightKey, options.spreadKey});
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!IsBindableKey(all[i])) return "\"" + all[i] + "\" is not a key that can be bound";
        for (std::size_t j = 0; j < i; ++j)
            if (all[j] == all[i]) return "\"" + all[i] + "\" is bound twice";
    }
    return {};
}

// Names are matched exactly, case included: "A" and "Space" are accepted, "a", "space" and an
// empty name are not.
bool IsBindableKey(std::string_view name) {
    if (name.size() == 1)
        return (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9');
    for (std::string_view key : {"Space", "Left", "Right", "Up", "Down", "Return", "Tab"})
        if (name == key) return true;
    return false;
}

// Fails only when the text is not JSON or its top level is not an object. Other faults end up in
// the answer's problems beside a usable record, so a caller must look at that list to know whether
// the text was read whole.
platform::Result<UserDataReading> read_user_data(std::string_view text, const std::string& where) {
    auto parsed = platform::parse_json(text, where);
    if (!parsed) return parsed.error();
    if (!parsed->is_object()) return platform::make_error(where, "expected a JSON object");
    UserDataReading reading;
    UserData& record = reading.record;
    std::vector<std::string>& problems = reading.problems;
    FieldReader fields(*parsed, where, "", problems);
    fields.count("jewel", record.jewel);
    fields.seconds("soundDelay", record.soundDelay);
    fields.flag("isFirstPlay", record.isFirstPlay);
    fields.flag("isSyncComplete", record.isSyncComplete);
    fields.flag("isShowedRateUsPopup", record.isShowedRateUsPopup);
    fields.count("totalPlayCount", record.totalPlayCount);
    fields.enumerations("tutorialCompleteNoteList", record.tutorialCompleteNoteList, kNoteTypeCount,
                        FieldReader::Others::Drop, FieldReader::Repeats::Drop);
    if (const Json* songs = fields.array("songUserData")) {
        // Songs are matched by position: a broken entry is a new record in its place.
        std::vector<SongUserData>& list = record.SongUserData(0);
        for (std::size_t i = 0; i < songs->size(); ++i) {
            const Json& song = (*songs)[i];
            if (!song.is_object()) {
                fields.problem("songUserData[" + std::to_string(i) + "]",
                               std::string("must be an object, not ") + song.type_name() +
                                   ": a new song record is used");
                list.emplace_back();
                continue;
            }
            list.push_back(
                read_song(song, where, "songUserData[" + std::to_string(i) + "].", problems));
        }
    }
    // The player's own songs are found by id, not by position, so a broken entry can be left out
    // without shifting the others.
    if (auto mine = parsed->find("mySongUserData"); mine != parsed->end()) {
        if (!mine->is_object()) {
            fields.problem("mySongUserData", std::string("must be an object, not ") +
                                                 mine->type_name() + ": it is left out");
        } else {
            for (const auto& [id, song] : mine->items()) {
                const std::string path = "mySongUserData." + id;
                if (!song.is_object()) {
                    fields.problem(path, std::string("must be an object, not ") + song.type_name() +
                                             ": it is left out");
                    continue;
                }
                record.mySongUserData[id] = read_song(song, where, path + ".", problems);
            }
        }
    }
    // A name or server that its check refuses stays blank, and user_data_to_json then omits the
    // key from the next save.
    fields.text("onlineName", record.onlineName, CheckOnlineName);
    fields.text("onlineServer", record.onlineServer, CheckOnlineServer);
    if (auto options = parsed->find("options"); options != parsed->end()) {
        if (!options->is_object())
            fields.problem("options", std::string("must be an object, not ") +
                                          options->type_name() + ": the defaults are used");
        else
            record.options = read_options(*options, where, problems);
    }
    return reading;
}

// The strict form of read_user_data: a record comes back only when nothing was wrong. Otherwise
// the problems are joined with "; " into one error and the partly read record is discarded.
platform::Result<UserData> user_data_from_text(std::string_view text, const std::string& where) {
    auto reading = read_user_data(text, where);
    if (!reading) return reading.error();
    if (!reading->problems.empty()) {
        std::string message = reading->problems.front();
        for (std::size_t i = 1; i < reading->problems.size(); ++i)
            message += "; " + reading->problems[i];
        return platform::Error{message};
    }
    return std::move(reading->record);
}
