/*
 * Merges up to three JSON objects over the defaults of GameSettings, each through Overlay, so a
 * later source wins key by key. Load builds the result in a local value and replaces the shared
 * `settings` only at the end, then derives the ad ids from it. BucketBase reads `settings`, so
 * Load has to run first.
 */
#include "services/game_define.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/audio/clip_loader.h"
#include "platform/resources.h"

namespace {

// Merges into the JSON form of the current settings, which also supplies the list of known keys.
// An unknown key or a bad number is dropped alone; if the merged object cannot be converted back,
// the whole source is dropped and `settings` stays as it was.
void Overlay(GameSettings& settings, const nlohmann::ordered_json& json, const std::string& where) {
    if (!json.is_object()) {
        std::fprintf(stderr, "tapline: %s: settings must be a JSON object\n", where.c_str());
        return;
    }
    nlohmann::ordered_json merged = settings;
    for (auto it = json.begin(); it != json.end(); ++it) {
        // This key belongs to the local services, so it is passed over without the "unknown
        // setting" message.
        if (it.key() == GameDefine::kLocalServicesKey) continue;
        if (!merged.contains(it.key())) {
            std::fprintf(stderr, "tapline: %s: unknown setting \"%s\"\n", where.c_str(),
                         it.key().c_str());
            continue;
        }
        // The numbers are sizes: whole and above 0.
        if (merged[it.key()].is_number() &&
            !(it.value().is_number_integer() && it.value().get<std::int64_t>() > 0)) {
            std::fprintf(stderr, "tapline: %s: %s must be a whole number above 0, not %s\n",
                         where.c_str(), it.key().c_str(), it.value().dump().c_str());
            continue;
        }
        merged[it.key()] = it.value();
    }
    auto parsed = platform::from_record_json<GameSettings>(merged, where);
    if (!parsed) {
        std::fprintf(stderr, "tapline: %s\n", parsed.error().message.c_str());
        return;
    }
    settings = std::move(*parsed);
}

std::string EnvironmentName(const std::string& key) {
    std::string name = "TAPLINE_";
    // "musicMaxBytes" gives TAPLINE_MUSICMAXBYTES. The cast matters because toupper is undefined
    // for a negative char.
    for (char c : key)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

} // namespace

void GameDefine::Load(platform::Engine& engine) {
    GameSettings loaded;
    if (auto shipped = engine.resources().load_json("settings"))
        Overlay(loaded, *shipped, "settings");
    const auto& file = engine.config().settings_file;
    if (!file.empty()) {
        auto text = platform::read_file(file);
        auto json = text ? platform::parse_json(*text, file.string())
                         : platform::Result<nlohmann::ordered_json>(text.error());
        if (json) {
            Overlay(loaded, *json, file.string());
        } else {
            std::fprintf(stderr, "tapline: %s\n", json.error().message.c_str());
        }
    }
    nlohmann::ordered_json fromEnvironment = nlohmann::ordered_json::object();
    // The settings written as JSON name each key, even one no source has set, so each can come
    // from the environment.
    const nlohmann::ordered_json keys = loaded;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        const char* env = std::getenv(EnvironmentName(it.key()).c_str());
        if (!env) continue;
        fromEnvironment[it.key()] = env;
        if (!it.value().is_number()) continue;
        std::int64_t number = 0;
        const std::string_view text(env);
        // "5000" is read to its end and becomes a number; "64MB" stops at the "M" and stays text.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (ec == std::errc() && end == text.data() + text.size())
            fromEnvironment[it.key()] = number; // otherwise refused as text by the overlay
    }
    if (!fromEnvironment.empty()) Overlay(loaded, fromEnvironment, "environment");
    settings = std::move(loaded);
    adMobData = AdmobData_Release(settings);
}

std::string GameDefine::BucketBase(const platform::Engine& engine) {
    if (settings.bucketUrl != "local") return settings.bucketUrl;
    for (const auto& root : const_cast<platform::Engine&>(engine).resources().roots()) {
        // With an error code the filesystem calls report a bad root here instead of throwing, and
        // the search goes on to the next one.
        std::error_code ec;
        auto folder = std::filesystem::absolute(root / "bucket", ec);
        if (!ec && std::filesystem::is_directory(folder, ec)) return platform::file_address(folder);
    }
    return "";
}
