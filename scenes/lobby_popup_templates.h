#pragma once

#include "scenes/scenes.h"

// The lobby's popups: tutorial blocker, rate-us, shop and lobby menu.
void RegisterLobbyPopups(PopupTemplates& popups);
