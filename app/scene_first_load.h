#pragma once

#include "app/scene_class.h"

// The boot scene's controller: fixes the frame rate and goes straight on to the title.
class SceneFirstLoad : public SceneClass {
public:
    void SetCurrencyLayer() override;
    void OnSceneShow() override;

protected:
    void start() override;
};
