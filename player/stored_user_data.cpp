#include "player/stored_user_data.h"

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
        if (auto previous = record_in_previous_store(store)) {
            loaded.warning += " and the record of the previous good store is used";
            loaded.problem = RecordReadProblem::PreviousCopy;
            loaded.record = std::move(*previous);
            loaded.record.isFirstPlay = false;
        } else {
            loaded.warning += " and a new record is used";
            loaded.problem = RecordReadProblem::NewRecord;
        }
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
