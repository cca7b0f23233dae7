/*
 * Switches scenes either directly through LoadScene or behind a transition through LoadSceneAsync,
 * which starts LoadSceneCoroutine. The coroutine's handle is the lock both check: while it runs, a
 * new request is ignored, and only the asynchronous one traces the drop. An incoming scene's
 * controller sets currentScene in its own awake, so the hide hook reaches the old scene and the
 * show hook, called after activation, reaches the new one.
 */
#include "app/scene_control_manager.h"

#include <memory>

#include "app/scene_loading.h"
#include "popups/popup_manager.h"

using platform::NextFrame;
using platform::Seconds;

void SceneControlManager::start() {
    // The scene the application started in is shown here; every later one by the change.
    if (SceneClass* scene = currentScene.get()) scene->OnSceneShow();
}

// The direct change: it calls the old scene's hide hook but plays no cover, leaves popups alone
// and calls no show or complete hook.
void SceneControlManager::LoadScene(SceneType sceneType) {
    if (loadSceneCoroutine.running()) return;
    currentSceneType = sceneType;
    if (SceneClass* scene = currentScene.get()) scene->OnSceneHide();
    if (auto loaded = engine().load_scene(SceneTypeName(sceneType)); !loaded)
        engine().trace("scene_change_failed",
                       {{"to", SceneTypeName(sceneType)}, {"message", loaded.error().message}});
}

void SceneControlManager::LoadSceneAsync(SceneType sceneType, LoadingType loadType,
                                         float waitTime) {
    if (loadSceneCoroutine.running()) {
        engine().trace("scene_change_dropped", {{"from", SceneTypeName(currentSceneType)},
                                                {"to", SceneTypeName(sceneType)}});
        return;
    }
    engine().trace("scene_change", {{"from", SceneTypeName(currentSceneType)},
                                    {"to", SceneTypeName(sceneType)},
                                    {"transition", LoadingTypeName(loadType)},
                                    {"wait", waitTime}});
    currentSceneType = sceneType;
    if (SceneClass* scene = currentScene.get()) scene->OnSceneHide();
    loadSceneCoroutine = start_sequence(LoadSceneCoroutine(sceneType, loadType, waitTime));
}

platform::Sequence SceneControlManager::LoadSceneCoroutine(SceneType sceneType,
                                                           LoadingType loadType, float waitTime) {
    // Loading starts before the cover plays, so the two overlap; activation waits for the flag set
    // further down.
    auto operation = engine().load_scene_async(SceneTypeName(sceneType));
    if (!operation) {
        engine().trace("scene_change_failed",
                       {{"to", SceneTypeName(sceneType)}, {"message", operation.error().message}});
        loadSceneCoroutine.reset();
        co_return;
    }
    std::shared_ptr<platform::SceneLoadOperation> load = *operation;

    if (SceneLoading* loading = sceneLoading.get()) co_await loading->LoadingStart(loadType);
    PopupManager::Instance().CloseAllPopup();
    co_await Seconds(waitTime);

    load->allow_scene_activation = true;
    // The show hook below must come after this wait, because currentScene changes only when the
    // new scene wakes.
    while (!load->done)
        co_await NextFrame();

    // Done before the uncover animation, so a pause here falls behind the cover.
    engine().device().collect_memory();
    co_await NextFrame();

    if (SceneClass* scene = currentScene.get()) scene->OnSceneShow();
    if (SceneLoading* loading = sceneLoading.get()) co_await loading->LoadingEnd(loadType);
    // The handle is reset only after this hook, so a scene change requested inside it is dropped.
    if (SceneClass* scene = currentScene.get()) scene->OnSceneLoadComplete();
    loadSceneCoroutine.reset();
}
