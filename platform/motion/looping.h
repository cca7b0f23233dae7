#pragma once

namespace platform {

// Whether an animation state or a particle effect starts over when it reaches its end.
enum class Looping { No, Yes };

} // namespace platform
