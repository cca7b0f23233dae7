#pragma once
// The per-scene controller. The scene switcher calls its hooks around every change; its
// per-frame hook turns the back key into closing the top popup or the scene's own back action.

#include "app/scene_type.h"
#include "platform/object.h"

class SceneClass : public platform::Component {
public:
    SceneType sceneType = SceneType::None;

    virtual void OnSceneHide() {}
    virtual void OnSceneLoadComplete() {}
    virtual void SetCurrencyLayer() {}
    virtual void OnPressEscapeButton() {}
    virtual void OnSceneShow() { SetCurrencyLayer(); }

protected:
    void awake() override;
    void update() override;
};
