#pragma once

#include "app/scene_class.h"

// The game scene's controller: no jewel counter and no banner while playing.
class SceneGame : public SceneClass {
public:
    void SetCurrencyLayer() override;
    void OnSceneShow() override;
};
