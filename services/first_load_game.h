#pragma once
// The start-up object: reads the configuration, fixes the frame rate and starts the outside
// services (tweening, analytics, push notifications, attribution), once per run. A second
// start-up object removes itself when it is created.

#include <optional>
#include <string>

#include "platform/object.h"
#include "platform/services/push_notifications.h"

class FirstLoadGame : public platform::Component {
public:
    static constexpr const char* kTag = "FirstLoadObject";

    // The push service's handler for a notification the player opened: a "GainJewel" amount
    // of 1 or more in its additional data becomes a lobby-entry jewel gift; any other changes
    // nothing, so it never replaces a gift still waiting.
    static void HandleNotificationOpened(const platform::OpenedNotification& result);
    // The analytics service's completion handler; nothing to do.
    void OnInitComplete() {}

    // The jewels a notification's additional data grants: "GainJewel" as a decimal integer
    // of 32 bits. None when the key is absent; 0 when its value is not such a number.
    static std::optional<int> GainJewelAmount(const nlohmann::ordered_json& additionalData);

protected:
    void awake() override;
    void start() override;
};
