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
    // Whether OpenGameMenu would open the menu now; the menu button is shown only then.
    static bool IsGameMenuAvailable();

protected:
    // Shows the menu button exactly while the menu can open: an inert button is not drawn.
    // (The game's controller hides it from the first frame of a player's first game.)
    void update() override;
};
