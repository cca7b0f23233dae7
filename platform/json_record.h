#pragma once
// Plain records read and written as JSON with their field names as keys, in declaration order,
// with missing keys left at the record's defaults. Inside the record:
//
//   struct SongUserData { int bestScore = 0; bool isFavorite = false;
//                         TAPLINE_RECORD(SongUserData, bestScore, isFavorite) };
//
// A key of the wrong type is an error (from_record returns it), never a silent default.

#include <nlohmann/json.hpp>
#include <string>

#include "result.h"

#define TAPLINE_RECORD(Type, ...)                                                                  \
    template <class BasicJson>                                                                     \
    friend void to_json(BasicJson& nlohmann_json_j, const Type& nlohmann_json_t) {                 \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                   \
    }                                                                                              \
    template <class BasicJson>                                                                     \
    friend void from_json(const BasicJson& nlohmann_json_j, Type& nlohmann_json_t) {               \
        const Type nlohmann_json_default_obj{};                                                    \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__))    \
    }

namespace platform {

template <class T>
nlohmann::ordered_json to_record_json(const T& record) {
    nlohmann::ordered_json j = record;
    return j;
}

// `where` names the file or key the JSON came from, for the message.
template <class T>
Result<T> from_record_json(const nlohmann::ordered_json& j, const std::string& where) {
    if (!j.is_object()) return Error{where + ": expected a JSON object"};
    try {
        return j.get<T>();
    } catch (const nlohmann::json::exception& e) {
        std::string what = e.what();
        if (auto colon = what.find("] "); colon != std::string::npos) what = what.substr(colon + 2);
        return Error{where + ": " + what};
    }
}

} // namespace platform
