#include "player/user_data.h"

#include <charconv>
#include <cmath>

#include "platform/charconv.h"
#include "platform/resources.h"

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

std::vector<SongUserData>& UserData::SongUserData(int catalogueSongCount) {
    // At once, not one record at a time: a large catalogue grows it by many thousands.
    if (static_cast<int>(songUserData.size()) < catalogueSongCount)
        songUserData.resize(static_cast<std::size_t>(catalogueSongCount));
    return songUserData;
}

nlohmann::ordered_json user_data_to_json(const UserData& userData) {
    nlohmann::ordered_json j = platform::to_record_json(userData);
    // A delay that is not a number would be written as null, which no later run could read back:
    // the whole record would be lost for one bad field.
    float delay = std::isfinite(userData.soundDelay) ? userData.soundDelay : UserData{}.soundDelay;
    j["soundDelay"] = shortest_decimal(delay);
    return j;
}

std::string user_data_to_text(const UserData& userData) {
    return user_data_to_json(userData).dump();
}

platform::Result<UserData> user_data_from_text(std::string_view text, const std::string& where) {
    auto parsed = platform::parse_json(text, where);
    if (!parsed) return parsed.error();
    return platform::from_record_json<UserData>(*parsed, where);
}
