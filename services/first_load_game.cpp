#include "services/first_load_game.h"

#include <charconv>
#include <cmath>

#include "lobby/lobby_manager.h"
#include "platform/engine.h"
#include "platform/motion/tween.h"
#include "platform/services/analytics.h"
#include "platform/services/attribution.h"
#include "services/app_event_manager.h"
#include "services/game_define.h"
#include "services/global_setting.h"

namespace {

constexpr const char* kGainJewelKey = "GainJewel";

// The text form of a JSON value, as the notification's sender wrote it: strings as they are,
// numbers in decimal (a whole float without its fraction).
std::string ValueText(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
    }
    return value.dump();
}

// A decimal integer of 32 bits, with an optional sign and surrounding blanks; 0 otherwise.
int ParseDecimal(std::string text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    if (start + 1 < text.size() && text[start] == '+' && text[start + 1] != '-') ++start;
    int value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && first != last ? value : 0;
}

} // namespace

std::optional<int> FirstLoadGame::GainJewelAmount(const nlohmann::ordered_json& additionalData) {
    if (!additionalData.is_object()) return std::nullopt;
    auto value = additionalData.find(kGainJewelKey);
    if (value == additionalData.end()) return std::nullopt;
    return ParseDecimal(ValueText(*value));
}

void FirstLoadGame::HandleNotificationOpened(const platform::OpenedNotification& result) {
    std::optional<int> amount = GainJewelAmount(result.payload.additional_data);
    // A zero or bad amount would replace a gift still waiting for the lobby with nothing.
    if (!amount || *amount <= 0) return;
    LobbyManager::SetLobbyEnterEventGainJewel(*amount);
}

void FirstLoadGame::awake() {
    if (engine().find_objects_with_tag(kTag).size() >= 2) {
        object().destroy();
        return;
    }
    // The first start-up object lives for the whole run, so every later copy finds it.
    object().keep_across_loads();
}

void FirstLoadGame::start() {
    if (object().destroy_pending()) return;
    platform::Engine& engine = this->engine();
    const GameSettings& settings = GameDefine::settings;

    GlobalSetting::LoadConfigData();
    engine.set_target_frame_rate(GlobalSetting::FPS);
    platform::Tweener::of(engine).initialize();

    if (platform::Analytics* analytics = engine.module<platform::AnalyticsModule>().analytics()) {
        platform::Handle<FirstLoadGame> self(this);
        analytics->initialize([self] {
            if (FirstLoadGame* alive = self.get()) alive->OnInitComplete();
        });
    }

    if (platform::PushNotifications* push =
            engine.module<platform::PushNotificationsModule>().push()) {
        push->start_initialization(settings.oneSignalAppId, "");
        push->set_opened_handler(&FirstLoadGame::HandleNotificationOpened);
        push->finish_initialization();
    }

    if (platform::Attribution* attribution =
            engine.module<platform::AttributionModule>().attribution()) {
        attribution->set_developer_key(settings.attributionKey);
        attribution->set_app_id(settings.bundleName);
        attribution->start(settings.attributionKey);
    }

    AppEventManager::Instance().SendAppEventInitialLaunchFunnel(
        AppEventManager::InitialLaunchFunnelSteps::_01AppLaunched);
}
