#pragma once
// The one scene switcher. Every change after the boot runs behind a transition: cover, close
// the popups, wait, activate the new scene, show it, uncover, complete. A change requested while
// one runs is dropped.

#include "app/mono_singleton.h"
#include "app/scene_class.h"
#include "app/scene_type.h"
#include "platform/sequence.h"

class SceneLoading;

class SceneControlManager : public MonoSingleton<SceneControlManager> {
public:
    platform::Handle<SceneClass> currentScene;
    SceneType currentSceneType = SceneType::None;
    platform::Handle<SceneLoading> sceneLoading;
    platform::SequenceHandle loadSceneCoroutine;

    void LoadScene(SceneType sceneType);
    void LoadSceneAsync(SceneType sceneType, LoadingType loadType, float waitTime);
    platform::Sequence LoadSceneCoroutine(SceneType sceneType, LoadingType loadType,
                                          float waitTime);

protected:
    void start() override;
};
