#pragma once
// The sound output's latency on the calibration screen, as information for the player: how
// much later than the game asks the device plays. The sound delay stays the player's own
// setting; this only helps choose it.

#include <optional>

#include "platform/object.h"
#include "platform/ui/graphics.h"

class OutputLatencyText : public platform::Component {
public:
    static constexpr const char* kLatencyKey = "Sync_Latency";
    static constexpr const char* kNoDeviceKey = "Sync_Latency_None";

    platform::Handle<platform::Text> label;

protected:
    void update() override;

private:
    // What is shown, in whole milliseconds; -1 for no device. A device may come and go.
    std::optional<long> m_shown;
};
