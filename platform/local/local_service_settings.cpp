/*
 * Builds the service settings by laying the sources over the built-in values, later ones winning.
 * Each source passes through overlay_local_service_settings(), which merges it into a JSON copy of
 * the current settings, checks names, types and ranges, and writes back only when all of them
 * hold. A source is thus taken whole or not at all, and a refusal leaves standing what earlier
 * sources set. Reading reports a refusal and goes on, so bad settings do not stop the start.
 */
#include "platform/local/local_service_settings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/charconv.h"
#include "platform/resources.h"

namespace platform {

namespace {

// Longer waits would only stall a run; a typo of a few zeros should not.
constexpr float kMaxSeconds = 600.0f;

// Checks a complete record, so the caller need not know which fields a source changed. The two
// answers are parsed only to see whether they are valid; the settings keep the text.
Status check(const LocalServiceSettings& settings, const std::string& where) {
    if (auto answer = parse_rewarded_answer(settings.adRewarded); !answer)
        return make_error(where, "adRewarded: " + answer.error().message);
    if (auto answer = parse_interstitial_answer(settings.adInterstitial); !answer)
        return make_error(where, "adInterstitial: " + answer.error().message);
    const std::pair<const char*, float> durations[] = {
        {"adLoadDelay", settings.adLoadDelay},
        {"adShowLength", settings.adShowLength},
        {"pushInboxInterval", settings.pushInboxInterval}};
    // isfinite() is needed because NaN compares false with both bounds and would pass. The bounds
    // 0 and 600 themselves are accepted.
    for (const auto& [name, seconds] : durations)
        if (!std::isfinite(seconds) || seconds < 0 || seconds > kMaxSeconds)
            return make_error(where, std::string(name) + " must be a number of seconds from 0 to " +
                                         std::to_string(static_cast<int>(kMaxSeconds)));
    // libcurl counts whole seconds, and 0 would switch the stall check off.
    if (!std::isfinite(settings.downloadStallSeconds) || settings.downloadStallSeconds < 1 ||
        settings.downloadStallSeconds > kMaxSeconds)
        return make_error(where, "downloadStallSeconds must be a number of seconds from 1 to " +
                                     std::to_string(static_cast<int>(kMaxSeconds)));
    return Ok{};
}

std::string environment_name(const std::string& key) {
    std::string name = "TAPLINE_";
    // toupper() is undefined for negative values, hence the cast through unsigned char. Words are
    // not separated: pushInboxInterval becomes TAPLINE_PUSHINBOXINTERVAL.
    for (char c : key)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void report(const Error& error) {
    std::fprintf(stderr, "tapline: %s\n", error.message.c_str());
}

} // namespace

// The match is exact, case included, so "Reward" is refused. The words must stay the same as those
// rewarded_answer_name() gives back.
Result<RewardedAnswer> parse_rewarded_answer(std::string_view text) {
    if (text == "reward") return RewardedAnswer::Reward;
    if (text == "close") return RewardedAnswer::Close;
    if (text == "fail") return RewardedAnswer::Fail;
    return Error{"expected reward, close or fail, not \"" + std::string(text) + "\""};
}

Result<InterstitialAnswer> parse_interstitial_answer(std::string_view text) {
    if (text == "loaded") return InterstitialAnswer::Loaded;
    if (text == "fail") return InterstitialAnswer::Fail;
    return Error{"expected loaded or fail, not \"" + std::string(text) + "\""};
}

std::string_view rewarded_answer_name(RewardedAnswer answer) {
    switch (answer) {
    case RewardedAnswer::Reward:
        return "reward";
    case RewardedAnswer::Close:
        return "close";
    case RewardedAnswer::Fail:
        return "fail";
    }
    // Reached only by a value outside the enumeration.
    return "reward";
}

std::string_view interstitial_answer_name(InterstitialAnswer answer) {
    return answer == InterstitialAnswer::Fail ? "fail" : "loaded";
}

Status overlay_local_service_settings(LocalServiceSettings& settings,
                                      const nlohmann::ordered_json& section,
                                      const std::string& where) {
    if (!section.is_object()) return make_error(where, "must be a JSON object");
    // The current settings in record form serve three ends: the base to merge into, the list of
    // known names, and the type each value must have.
    nlohmann::ordered_json merged = to_record_json(settings);
    for (auto it = section.begin(); it != section.end(); ++it) {
        if (!merged.contains(it.key()))
            return make_error(where, "unknown setting \"" + it.key() + "\"");
        // A value must be of the same kind as the one it replaces: "0.5" in quotes, true or null
        // is refused for a number.
        const bool wantNumber = merged[it.key()].is_number();
        if (wantNumber != it.value().is_number() || (!wantNumber && !it.value().is_string()))
            return make_error(where,
                              it.key() + ": expected " + (wantNumber ? "a number" : "a string"));
        merged[it.key()] = it.value();
    }
    auto parsed = from_record_json<LocalServiceSettings>(merged, where);
    if (!parsed) return parsed.error();
    if (auto checked = check(*parsed, where); !checked) return checked;
    // Assigned last, so an error above leaves the caller's settings untouched: {"adLoadDelay": 2,
    // "adShowLength": -1} changes neither value.
    settings = std::move(*parsed);
    return Ok{};
}

LocalServiceSettings read_local_service_settings(Engine& engine) {
    LocalServiceSettings settings;
    const std::string key(kLocalServicesKey);
    auto overlay_from = [&](const nlohmann::ordered_json& json, const std::string& where) {
        // A source without the section is no error. contains() has to come first, since operator[]
        // on a const JSON object must not be given a missing key.
        if (!json.is_object() || !json.contains(key)) return;
        if (auto ok = overlay_local_service_settings(settings, json[key], where + ": " + key); !ok)
            report(ok.error());
    };
    if (auto shipped = engine.resources().load_json("settings")) overlay_from(*shipped, "settings");
    const auto& file = engine.config().settings_file;
    if (!file.empty()) {
        // The game reports a file it cannot read; here it is only skipped.
        if (auto text = read_file(file))
            if (auto json = parse_json(*text, file.string())) overlay_from(*json, file.string());
    }

    // The variables are gathered into one object so that they pass the same checks as a file. One
    // value out of range therefore refuses them all, while text that is no number drops only its
    // own variable.
    nlohmann::ordered_json environment = nlohmann::ordered_json::object();
    // Holds the settings as the files left them, not the built-in values; only the keys and the
    // value types are used.
    const nlohmann::ordered_json defaults = to_record_json(settings);
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        const std::string name = environment_name(it.key());
        const char* value = std::getenv(name.c_str());
        if (!value) continue;
        if (it.value().is_string()) {
            environment[it.key()] = value;
            continue;
        }
        const std::string_view text(value);
        float number = 0;
        auto [end, ec] = platform::from_chars(text.data(), text.data() + text.size(), number);
        // The number must use up the whole text: "2s" stops at the "s" and is reported.
        if (ec != std::errc() || end != text.data() + text.size()) {
            report(make_error("environment " + name,
                              "expected a number, not \"" + std::string(text) + "\""));
            continue;
        }
        environment[it.key()] = number;
    }
    if (!environment.empty())
        if (auto ok = overlay_local_service_settings(settings, environment, "environment"); !ok)
            report(ok.error());
    return settings;
}

} // namespace platform
