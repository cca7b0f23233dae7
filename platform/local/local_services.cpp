#include "platform/local/local_services.h"

#include "platform/local/cloud_storage.h"
#include "platform/services/cloud_storage.h"

namespace platform {

void install_local_services(Engine& engine) {
    engine.module<CloudStorageModule>().set_storage(std::make_unique<CurlCloudStorage>(engine));
}

} // namespace platform
