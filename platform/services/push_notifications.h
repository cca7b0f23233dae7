#pragma once
// The push notification service: the game registers once and is told of every notification
// the player opens, with the notification's additional data.
//
//   push->start_initialization(app_id, "");
//   push->set_opened_handler([](const OpenedNotification& opened) { ... });
//   push->finish_initialization();
//
// Main thread only: the opened handler runs on the main thread, before the frame's per-frame
// hooks.
// Notifications opened before the initialisation is finished wait until it is.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine.h"

namespace platform {

struct NotificationPayload {
    std::string title;
    std::string body;
    // A JSON object of string keys; null when the notification carries none. It is outside
    // input: read it as data only.
    nlohmann::ordered_json additional_data;
};

struct OpenedNotification {
    NotificationPayload payload;
};

using NotificationOpenedHandler = std::function<void(const OpenedNotification&)>;

class PushNotifications {
public:
    PushNotifications() = default;
    virtual ~PushNotifications() = default;
    PushNotifications(const PushNotifications&) = delete;
    PushNotifications& operator=(const PushNotifications&) = delete;

    // `sender_id` may be empty (no sender project).
    virtual void start_initialization(const std::string& app_id, const std::string& sender_id) = 0;
    virtual void set_opened_handler(NotificationOpenedHandler handler) = 0;
    virtual void finish_initialization() = 0;

    // Main thread, once a frame before the game's hooks, with the frame's game time: a service
    // that delivers by the game clock does it here.
    virtual void pump(double /*game_time*/) {}
};

// Owned by the engine; installed by the composition root. Null when there is none.
class PushNotificationsModule : public EngineModule {
public:
    explicit PushNotificationsModule(Engine& engine) : m_engine(engine) {}

    void set_push(std::unique_ptr<PushNotifications> push) { m_push = std::move(push); }
    PushNotifications* push() const { return m_push.get(); }
    void after_time_advance(float) override {
        if (m_push) m_push->pump(m_engine.time().time());
    }

private:
    Engine& m_engine;
    std::unique_ptr<PushNotifications> m_push;
};

} // namespace platform
