/*
 * Starts the outside services at the beginning of a run and turns an opened push notification into
 * a lobby gift. awake() decides which start-up object survives, and start() does the work only in
 * that one, ending with the first funnel step. A service whose module answers null is passed over.
 */
#include "services/first_load_game.h"

#include "lobby/lobby_manager.h"
#include "platform/engine.h"
#include "platform/motion/tween.h"
#include "platform/services/analytics.h"
#include "platform/services/attribution.h"
#include "services/app_event_manager.h"
#include "services/game_define.h"
#include "services/global_setting.h"

void FirstLoadGame::HandleNotificationOpened(const platform::OpenedNotification& result) {
    std::optional<int> amount = GainJewelAmount(result.payload.additional_data);
    // A zero or bad amount would replace a gift still waiting for the lobby with nothing.
    if (!amount || *amount <= 0) return;
    LobbyManager::SetLobbyEnterEventGainJewel(*amount);
}

void FirstLoadGame::awake() {
    // One match is taken to be this object itself, so two mean that an earlier one is still there.
    if (engine().find_objects_with_tag(kTag).size() >= 2) {
        object().destroy();
        return;
    }
    // The first start-up object lives for the whole run, so every later copy finds it.
    object().keep_across_loads();
}

void FirstLoadGame::start() {
    // A copy given up in awake() can still get here; without this test it would start the services
    // again.
    if (object().destroy_pending()) return;
    platform::Engine& engine = this->engine();
    const GameSettings& settings = GameDefine::settings;

    GlobalSetting::LoadConfigData();
    engine.set_target_frame_rate(GlobalSetting::FPS);
    platform::Tweener::of(engine).initialize();

    if (platform::Analytics* analytics = engine.module<platform::AnalyticsModule>().analytics()) {
        // The completion may come after this object is gone, so the callback holds a handle and
        // asks it for the object instead of keeping `this`.
        platform::Handle<FirstLoadGame> self(this);
        analytics->initialize([self] {
            if (FirstLoadGame* alive = self.get()) alive->OnInitComplete();
        });
    }

    if (platform::PushNotifications* push =
            engine.module<platform::PushNotificationsModule>().push()) {
        push->start_initialization(settings.oneSignalAppId, "");
        // The handler is static, so it needs no living start-up object when a notification is
        // opened.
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
