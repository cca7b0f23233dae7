#pragma once

#include <string>

#include "platform/result.h"
#include "popups/popup.h"

// Asks the player to rate the game; the rate button opens the store's page of this application.
class PopupRateUs : public Popup {
public:
    void GoToRate();
};

// The store's details page of the package `bundleName` below `storeUrl` (an http or https
// address): `storeUrl` + "/store/apps/details?id=" + the package, escaped for a query.
platform::Result<std::string> StoreDetailsUrl(const std::string& storeUrl,
                                              const std::string& bundleName);
