#pragma once
// The scene-object tree as JSON for the `dump` command: names, active flags and any texts.

#include <nlohmann/json.hpp>

#include "platform/object.h"

namespace platform {

nlohmann::ordered_json dump_tree(const Object& object);

} // namespace platform
