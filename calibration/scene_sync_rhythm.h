#pragma once

#include "app/scene_class.h"

// The calibration scene's controller: no jewel counter.
class SceneSyncRhythm : public SceneClass {
public:
    void SetCurrencyLayer() override;
};
