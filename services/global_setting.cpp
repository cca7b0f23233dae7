/*
 * Reads the configuration and derives from its dotted version the numbers that versions are
 * compared by. LoadConfigData gets the text from the running engine and ParseConfig turns it into
 * a record; the shared ConfigData is replaced only after both have succeeded.
 */
#include "services/global_setting.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/resources.h"

namespace {

// The result has at least one part, because the rest after the last separator is added even when
// empty: "" gives one empty part, "1." gives "1" and "". ParseConfig relies on this when it takes
// parts[0].
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        // On the last part `at` is npos; the count is then far too large and substr cuts it at the
        // end of the text.
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// A part that is missing or not a decimal number counts as 0: a bad version never stops the
// game from starting.
int ParsePart(const std::vector<std::string>& parts, std::size_t index) {
    if (index >= parts.size()) return 0;
    int value = 0;
    const std::string& part = parts[index];
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    return ec == std::errc() && end == part.data() + part.size() ? value : 0;
}

} // namespace

// A version too large for an int compares as the largest number, never a wrapped one.
int GlobalSetting::StringArrayToVersionNumber(const std::vector<std::string>& splitVersion) {
    return platform::saturate_to_int(std::int64_t{ParsePart(splitVersion, 0)} * 100000 +
                                     std::int64_t{ParsePart(splitVersion, 1)} * 100 +
                                     ParsePart(splitVersion, 2));
}

// "1.2.3" gives 100000 + 200 + 3 = 100203. The numbers sort like the versions while the second
// part stays below 1000 and the third below 100.
int GlobalSetting::StringToVersionNumber(const std::string& version) {
    return StringArrayToVersionNumber(Split(version, '.'));
}

platform::Result<ConfigJson> GlobalSetting::ParseConfig(const std::string& text,
                                                        const std::string& where) {
    auto json = platform::parse_json(text, where);
    if (!json) return json.error();
    auto config = platform::from_record_json<ConfigJson>(*json, where);
    if (!config) return config.error();
    std::vector<std::string> parts = Split(config->AppVersion, '.');
    config->AppVersionNumber = StringArrayToVersionNumber(parts);
    // "2.5.1" gives "2.5", and a bare "2" gives "2.0".
    config->AppContentVersion = parts[0] + "." + (parts.size() > 1 ? parts[1] : "0");
    // Only the first part counts here: "2.5.1" gives 200000.
    config->AppVersionCode = platform::saturate_to_int(std::int64_t{ParsePart(parts, 0)} * 100000);
    return config;
}

void GlobalSetting::LoadConfigData() {
    platform::Engine* engine = platform::Engine::current_or_null();
    if (!engine) return;
    auto text = engine->resources().load_text("config.json.android");
    if (!text) return;
    auto config = ParseConfig(*text, "config.json.android");
    if (!config) {
        std::fprintf(stderr, "tapline: %s; keeping the default configuration\n",
                     config.error().message.c_str());
        return;
    }
    ConfigData = std::move(*config);
}
