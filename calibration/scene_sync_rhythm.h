#pragma once

#include "app/scene_class.h"
#include "app/scene_type.h"

// The calibration scene's controller: no jewel counter, no banner; the back key does nothing
// here, the player leaves by confirming.
class SceneSyncRhythm : public SceneClass {
public:
    // Where confirming leads; kept until it is set again.
    static inline SceneType nextScene = SceneType::Lobby;
    // Whoever opens the calibration scene calls this just before loading it.
    static void SetNextScene(SceneType sceneType) { nextScene = sceneType; }

    void SetCurrencyLayer() override;
    void OnSceneShow() override;
};
