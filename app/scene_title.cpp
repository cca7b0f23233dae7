/*
 * Hands over to the scene switcher with a dissolve and no extra wait behind the cover; an unset
 * start-up object is skipped.
 */
#include "app/scene_title.h"

#include "app/scene_control_manager.h"
#include "platform/engine.h"

platform::Sequence SceneTitle::GoToLobby() {
    for (int i = 0; i < 4; ++i)
        co_await platform::NextFrame();
    if (firstLoadObject) engine().instantiate(*firstLoadObject);
    co_await platform::Seconds(1.0f);
    SceneControlManager::Instance().LoadSceneAsync(SceneType::Lobby, LoadingType::Dissolve, 0);
}
