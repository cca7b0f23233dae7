/*
 * Reads the service settings once, then gives each service module of the engine a new local
 * implementation, which the module takes over as a unique pointer. The ad network and the push
 * service receive the settings, while the cloud storage gets only the download stall time. An
 * Emscripten build leaves the storage and the HTTP client to its own backend.
 */
#include "platform/local/local_services.h"

#include <cmath>

#ifndef __EMSCRIPTEN__
#include "platform/local/cloud_storage.h"
#include "platform/local/curl_http_client.h"
#endif
#include "platform/local/local_ad_network.h"
#include "platform/local/local_analytics.h"
#include "platform/local/local_attribution.h"
#include "platform/local/local_push_notifications.h"
#include "platform/local/local_service_settings.h"
#include "platform/services/ad_network.h"
#include "platform/services/analytics.h"
#include "platform/services/attribution.h"
#include "platform/services/cloud_storage.h"
#include "platform/services/http_client.h"
#include "platform/services/push_notifications.h"

namespace platform {

void install_local_services(Engine& engine) {
    const LocalServiceSettings settings = read_local_service_settings(engine);
#ifndef __EMSCRIPTEN__
    // The browser has no libcurl: its backend installs a storage over the page's fetch.
    CurlStorageSettings storage;
    // Rounded to the nearest second: 1.4 gives 1 and 2.5 gives 3. Values below 1 were refused when
    // the settings were read, so the result is never 0.
    storage.low_speed_time =
        std::chrono::seconds(static_cast<long>(std::lround(settings.downloadStallSeconds)));
    engine.module<CloudStorageModule>().set_storage(
        std::make_unique<CurlCloudStorage>(engine, storage));
    engine.module<HttpClientModule>().set_client(std::make_unique<CurlHttpClient>(engine));
#endif
    engine.module<AdNetworkModule>().set_network(
        std::make_unique<LocalAdNetwork>(engine, settings));
    engine.module<AnalyticsModule>().set_analytics(std::make_unique<LocalAnalytics>(engine));
    engine.module<PushNotificationsModule>().set_push(
        std::make_unique<LocalPushNotifications>(engine, settings));
    engine.module<AttributionModule>().set_attribution(std::make_unique<LocalAttribution>(engine));
}

} // namespace platform
