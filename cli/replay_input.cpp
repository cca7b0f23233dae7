/*
 * Turns the JSON text of a touch-list replay into a map from frame number to touches, checking
 * each value before it is converted. ParseReplay walks the frames and calls ReadTouch for each
 * touch, which calls ReadPair for the coordinates. Each level adds its own place to `where`, so a
 * message can point at something like frames[3].touches[0].position. The first problem ends the
 * reading, and no partly filled map is returned.
 */
#include "cli/replay_input.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/resources.h"

using nlohmann::ordered_json;
using platform::Error;
using platform::Result;

namespace {

// Compares as doubles before narrowing, because converting a double outside float's range is
// undefined: 1e39 is refused here. The condition is written as a negated "in range" test so that
// NaN fails it too.
Result<platform::Vec2> ReadPair(const ordered_json& value, const std::string& where) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        return Error{where + ": must be an array of two numbers"};
    const double x = value[0].get<double>(), y = value[1].get<double>();
    if (!(std::fabs(x) <= FLT_MAX && std::fabs(y) <= FLT_MAX))
        return Error{where + ": must be finite 32-bit numbers"};
    return platform::Vec2{static_cast<float>(x), static_cast<float>(y)};
}

Result<platform::Touch> ReadTouch(const ordered_json& value, const std::string& where) {
    if (!value.is_object()) return Error{where + ": must be an object"};
    platform::Touch touch;
    auto id = value.find("fingerId");
    // The JSON library keeps non-negative integers as unsigned and negative ones as signed, so
    // each is compared in its own type. 3000000000 is above INT_MAX and is refused; read as
    // signed, a value beyond 63 bits could wrap into the allowed range. 1.0 is refused as well,
    // since it is stored as a floating-point number.
    if (id == value.end() || !id->is_number_integer() ||
        (id->is_number_unsigned()
             ? id->get<std::uint64_t>() > INT_MAX
             : id->get<std::int64_t>() < INT_MIN || id->get<std::int64_t>() > INT_MAX))
        return Error{where + ".fingerId: must be a whole number of 32 bits"};
    touch.finger_id = static_cast<int>(id->get<std::int64_t>());
    auto phase = value.find("phase");
    if (phase == value.end() || !phase->is_string())
        return Error{where + ".phase: must be one of began, moved, stationary, ended, canceled"};
    auto parsed = platform::parse_touch_phase(phase->get<std::string>());
    if (!parsed) return Error{where + ".phase: " + parsed.error().message};
    touch.phase = *parsed;
    auto position = value.find("position");
    if (position == value.end()) return Error{where + ".position: is missing"};
    auto at = ReadPair(*position, where + ".position");
    if (!at) return at.error();
    touch.position = *at;
    // Optional, unlike the position: when absent, the touch keeps its default delta.
    if (auto delta = value.find("deltaPosition"); delta != value.end()) {
        auto moved = ReadPair(*delta, where + ".deltaPosition");
        if (!moved) return moved.error();
        touch.delta_position = *moved;
    }
    return touch;
}

} // namespace

Result<Replay> ParseReplay(const std::string& text, const std::string& where) {
    auto parsed = platform::parse_json(text, where);
    if (!parsed) return Error{where + ": is not JSON"};
    const ordered_json& root = *parsed;
    if (!root.is_object()) return Error{where + ": must be a JSON object with \"frames\""};
    auto frames = root.find("frames");
    if (frames == root.end() || !frames->is_array())
        return Error{where + ": frames: must be an array"};
    Replay replay;
    for (std::size_t i = 0; i < frames->size(); ++i) {
        const ordered_json& entry = (*frames)[i];
        std::string at = where + ": frames[" + std::to_string(i) + "]";
        if (!entry.is_object()) return Error{at + ": must be an object"};
        auto frame = entry.find("frame");
        // The same split by stored type: an unsigned value must fit a signed 64-bit number, a
        // signed one must not be negative. The conversion below therefore can't wrap.
        if (frame == entry.end() || !frame->is_number_integer() ||
            (frame->is_number_unsigned() ? frame->get<std::uint64_t>() > LLONG_MAX
                                         : frame->get<std::int64_t>() < 0))
            return Error{at + ".frame: must be a frame number of 0 or more"};
        const long long number = frame->get<std::int64_t>();
        // Must come before replay[number], which would find the earlier list and append to it.
        // Entries may be in any order, as the map sorts them.
        if (replay.count(number))
            return Error{at + ".frame: frame " + std::to_string(number) + " is listed twice"};
        auto touches = entry.find("touches");
        if (touches == entry.end() || !touches->is_array())
            return Error{at + ".touches: must be an array"};
        // Creates the entry even when the list is empty, so a frame listed without touches is
        // still found by a lookup.
        std::vector<platform::Touch>& list = replay[number];
        for (std::size_t t = 0; t < touches->size(); ++t) {
            auto touch = ReadTouch((*touches)[t], at + ".touches[" + std::to_string(t) + "]");
            if (!touch) return touch.error();
            list.push_back(*touch);
        }
    }
    return replay;
}
