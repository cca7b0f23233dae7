#pragma once
// Our own push notification service. Notifications are "opened" by the headless `push`
// command (open()) and by JSON files dropped into "inbox/" in the data folder, which is read
// every few seconds of game time (the settings' pushInboxInterval; where the folder can be
// watched, it is listed only when something arrived). Either way the content is the notification's
// additional data: a JSON object. Delivered notifications are traced as `push` (`op` "open",
// `source`, `data`); refused ones as `push` (`op` "reject", `source`, `error`).
//
// A notification is outside input and is read as data only: at most kMaxPayloadBytes, nested
// at most kMaxDepth deep, an object at the top. An inbox file is taken only if it is a regular
// file (not a link) named "*.json"; it is removed once read, or renamed "*.json.rejected" when
// refused, so it is never read twice. Nothing in a notification becomes a path or a command.
//
// Opened notifications wait until the initialisation is finished and a handler is set, then
// reach the handler on the main thread before the frame's per-frame hooks, in the order they
// came (inbox files by name).

#include <deque>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/local/local_service_settings.h"
#include "platform/result.h"
#include "platform/services/push_notifications.h"

namespace platform {

class FolderWatch;

class LocalPushNotifications final : public PushNotifications {
public:
    static constexpr std::size_t kMaxPayloadBytes = 64 * 1024;
    static constexpr int kMaxDepth = 16;
    // Files taken from the inbox in one look; the rest wait for the next.
    static constexpr std::size_t kMaxFilesPerLook = 16;
    static constexpr const char* kInboxFolder = "inbox";

    LocalPushNotifications(Engine& engine, const LocalServiceSettings& settings);
    ~LocalPushNotifications() override;

    void start_initialization(const std::string& app_id, const std::string& sender_id) override;
    void set_opened_handler(NotificationOpenedHandler handler) override;
    void finish_initialization() override;
    void pump(double game_time) override;

    // Opens a notification with this additional data (JSON text); refused text is traced
    // and answered as an error naming `where` and the problem.
    Status open(std::string_view additional_data, const std::string& source);

    const std::filesystem::path& inbox() const { return m_inbox; }
    const std::string& app_id() const { return m_app_id; }

    // Parses additional data; the error names `where`.
    static Result<nlohmann::ordered_json> parse_additional_data(std::string_view text,
                                                                const std::string& where);

private:
    // Whether the inbox may hold files not yet listed: always, where it cannot be watched.
    bool inbox_changed();
    void read_inbox();
    void deliver();

    Engine& m_engine;
    LocalServiceSettings m_settings;
    std::filesystem::path m_inbox;
    std::string m_app_id;
    NotificationOpenedHandler m_handler;
    bool m_ready = false;
    double m_next_look = 0;
    std::deque<OpenedNotification> m_waiting;
    // Files already read: one that could not be removed is still never read twice.
    std::set<std::filesystem::path> m_taken;
    std::unique_ptr<FolderWatch> m_watch;
};

} // namespace platform
