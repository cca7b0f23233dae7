#include "player/stored_user_data.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/resources.h"

namespace {

constexpr std::string_view kCorruptKey = "UserData.corrupt";
// A record broken everywhere would fill the log; the kept text has them all.
constexpr std::size_t kProblemsShown = 5;

// The store's API reads text and numbers only, so a value of another kind under the record's
// key (a hand-edited store) is read from the store's file to keep a faithful copy of it. Such a
// value can only have come from the file: the API cannot set one.
std::optional<std::string> raw_value_from_store_files(const platform::Preferences& store,
                                                      std::string_view key) {
    for (auto file : {store.file(), std::filesystem::path(store.file().string() + ".prev")}) {
        auto text = platform::read_file(file);
        if (!text) continue;
        auto parsed = platform::parse_json(*text, file.string());
        if (parsed && parsed->is_object() && parsed->contains(key)) return (*parsed)[key].dump();
    }
    return std::nullopt;
}

// The value stored under the record's key as text; nothing when the key is absent.
std::optional<std::string> stored_record_text(const platform::Preferences& store) {
    if (!store.has_key(kUserDataKey)) return std::nullopt;
    // A value of the kind asked for reads back unchanged whatever the fallback; any other kind
    // gives the fallback.
    std::string text = store.get_string(kUserDataKey, "\x01");
    if (text != "\x01" || store.get_string(kUserDataKey, "\x02") != "\x02") return text;
    if (store.get_int(kUserDataKey, 1) == store.get_int(kUserDataKey, 2))
        return std::to_string(store.get_int(kUserDataKey));
    if (store.get_float(kUserDataKey, 1) == store.get_float(kUserDataKey, 2))
        return nlohmann::json(store.get_float(kUserDataKey)).dump();
    return raw_value_from_store_files(store, kUserDataKey).value_or("(a value that is not text)");
}

// Keeps record text beside the record read from it, under a key of its own: an earlier copy
// with other text is never replaced. Answers the key used.
std::string keep_record_text(platform::Preferences& store, const std::string& text) {
    std::string key(kCorruptKey);
    for (int n = 2; store.has_key(key) && store.get_string(key) != text; ++n) {
        key = kCorruptKey;
        key += '.';
        key += std::to_string(n);
    }
    store.set_string(key, text);
    return key;
}

// The record in the previous good store file, when it reads whole.
std::optional<UserData> record_in_previous_store(const platform::Preferences& store) {
    const std::filesystem::path file(store.file().string() + ".prev");
    auto text = platform::read_file(file);
    if (!text) return std::nullopt;
    auto parsed = platform::parse_json(*text, file.string());
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto value = parsed->find(kUserDataKey);
    if (value == parsed->end() || !value->is_string()) return std::nullopt;
    auto reading = read_user_data(value->get<std::string>(), file.string());
    if (!reading || !reading->problems.empty()) return std::nullopt;
    return std::move(reading->record);
}

bool is_finite_json_number(std::string_view token) {
    if (token.empty() || !(token[0] == '-' || std::isdigit(static_cast<unsigned char>(token[0]))))
        return false;
    if (token.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return false;
    const std::string copy(token);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && std::isfinite(value);
}

// A number no double holds ("1e400") or a bare word ("NaN", "Infinity") makes the whole text
// unreadable as JSON, though it stands for one field: read as null, it costs that field alone.
// Nothing when the text has none.
std::optional<std::string> with_unreadable_values_as_null(std::string_view text) {
    auto in_token = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
    };
    std::string out;
    out.reserve(text.size());
    bool in_string = false, escaped = false, replaced = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (in_string || c == '"' || !in_token(c)) {
            if (in_string && escaped)
                escaped = false;
            else if (in_string && c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = !in_string;
            out += c;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && in_token(text[end]))
            ++end;
        const std::string_view token = text.substr(i, end - i);
        if (token == "true" || token == "false" || token == "null" ||
            is_finite_json_number(token)) {
            out += token;
        } else {
            out += "null";
            replaced = true;
        }
        i = end;
    }
    if (!replaced) return std::nullopt;
    return out;
}

std::string list_problems(const std::vector<std::string>& problems) {
    std::string list;
    for (std::size_t i = 0; i < problems.size() && i < kProblemsShown; ++i)
        list += (i ? "; " : "") + problems[i];
    if (problems.size() > kProblemsShown)
        list += "; and " + std::to_string(problems.size() - kProblemsShown) + " more";
    return list;
}

} // namespace

StoredUserData LoadStoredUserData(platform::Preferences& store) {
    StoredUserData loaded;
    std::optional<std::string> text = stored_record_text(store);
    if (!text || text->empty()) return loaded;

    std::string where = store.file().string() + " key \"" + std::string(kUserDataKey) + "\"";
    auto reading = read_user_data(*text, where);
    if (!reading) {
        std::string kept = keep_record_text(store, *text);
        loaded.warning = "the stored player record cannot be read (" + reading.error().message +
                         "); it is kept under \"" + kept + "\"";
        // A whole copy one save older loses less than a guess at the fields that did not read.
        if (auto previous = record_in_previous_store(store)) {
            loaded.warning += " and the record of the previous good store is used";
            loaded.problem = RecordReadProblem::PreviousCopy;
            loaded.record = std::move(*previous);
            loaded.record.isFirstPlay = false;
            return loaded;
        }
        auto lenient = with_unreadable_values_as_null(*text);
        auto partly = lenient ? read_user_data(*lenient, where) : reading;
        if (!partly) {
            loaded.warning += " and a new record is used";
            loaded.problem = RecordReadProblem::NewRecord;
            return loaded;
        }
        loaded.warning += "; the fields that read are used";
        if (!partly->problems.empty())
            loaded.warning += " (" + list_problems(partly->problems) + ")";
        loaded.problem = RecordReadProblem::Partly;
        loaded.record = std::move(partly->record);
        loaded.record.isFirstPlay = false;
        return loaded;
    }
    if (!reading->problems.empty()) {
        std::string kept = keep_record_text(store, *text);
        loaded.warning =
            "the stored player record has faults (" + list_problems(reading->problems) +
            "); the rest of it is used and the whole text is kept under \"" + kept + "\"";
        loaded.problem = RecordReadProblem::Partly;
    }
    loaded.record = std::move(reading->record);
    loaded.record.isFirstPlay = false;
    return loaded;
}
