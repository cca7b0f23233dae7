#pragma once

#include "app/scene_class.h"

// The lobby's controller: the jewel counter below the popups; the back key leaves the game.
class SceneLobby : public SceneClass {
public:
    void SetCurrencyLayer() override;
    void OnPressEscapeButton() override;
};
