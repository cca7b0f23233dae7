/*
 * Turns script lines into settings or events on the local ad and push services. Each handler
 * checks its argument count, finds the local service through the runner's engine, and reports
 * failure as an Error. AddServiceCommands binds the handlers to their command words.
 */
#include "scenes/service_commands.h"

#include "platform/local/local_ad_network.h"
#include "platform/local/local_push_notifications.h"
#include "platform/services/ad_network.h"
#include "platform/services/push_notifications.h"

using platform::Error;
using platform::ScriptRunner;
using platform::Status;

namespace {

constexpr const char* kAdUsage =
    "usage: ad rewarded reward|close|fail | ad interstitial loaded|fail";

Status AdCommand(const ScriptRunner::Arguments& a, ScriptRunner& r) {
    if (a.size() != 2) return Error{kAdUsage};
    // The cast gives null when the installed network is of another kind or absent, so the command
    // fails with a message.
    auto* network = dynamic_cast<platform::LocalAdNetwork*>(
        r.engine().module<platform::AdNetworkModule>().network());
    if (!network) return Error{"ad: the local ad network is not installed"};
    if (a[0] == "rewarded") {
        auto answer = platform::parse_rewarded_answer(a[1]);
        // A word that does not parse returns before the setter, leaving the earlier answer in
        // force.
        if (!answer) return Error{"ad rewarded: " + answer.error().message};
        network->set_rewarded_answer(*answer);
        return platform::Ok{};
    }
    if (a[0] == "interstitial") {
        auto answer = platform::parse_interstitial_answer(a[1]);
        if (!answer) return Error{"ad interstitial: " + answer.error().message};
        network->set_interstitial_answer(*answer);
        return platform::Ok{};
    }
    // Reached with two arguments but an unknown ad kind, such as `ad banner loaded`.
    return Error{kAdUsage};
}

Status PushCommand(const ScriptRunner::Arguments& a, ScriptRunner& r) {
    // The JSON must arrive as a single argument.
    if (a.size() != 1) return Error{"usage: push JSON (the additional data, a JSON object)"};
    auto* push = dynamic_cast<platform::LocalPushNotifications*>(
        r.engine().module<platform::PushNotificationsModule>().push());
    if (!push) return Error{"push: the local push service is not installed"};
    return push->open(a[0], "push command");
}

} // namespace

void AddServiceCommands(ScriptRunner& runner) {
    runner.add_command("ad", AdCommand);
    runner.add_command("push", PushCommand);
}
