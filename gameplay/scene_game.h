#pragma once

#include "app/scene_class.h"

// The game scene's controller: no jewel counter and no banner while playing; the back key and
// the on-screen menu button open the pause menu.
class SceneGame : public SceneClass {
public:
    void SetCurrencyLayer() override;
    void OnSceneShow() override;
    void OnSceneHide() override;
    void OnPressEscapeButton() override { OpenGameMenu(); }
    // Not before or during the player's very first game, and not after a clear.
    void OpenGameMenu();
};
