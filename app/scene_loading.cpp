/*
 * Plays a transition's cover and uncover animations and lets the caller wait until each has run
 * its length. The loading type is the index of its player; a type without a player ends both
 * sequences at once, so the scene change goes on uncovered. The dissolve part captures the screen
 * at the end of a frame, puts the capture on its image and drops it when the transition is over.
 */
#include "app/scene_loading.h"

#include "platform/engine.h"

using platform::EndOfFrame;
using platform::Seconds;

platform::Animator* SceneLoading::Player(LoadingType type) const {
    auto index = static_cast<std::size_t>(static_cast<int>(type));
    // None is -1 and would wrap to a huge index; Dissolve is 1, the second player.
    if (type == LoadingType::None || index >= loadingAnimation.size()) return nullptr;
    return loadingAnimation[index].get();
}

platform::Sequence SceneLoading::LoadingStart(LoadingType type) {
    platform::Animator* player = Player(type);
    if (!player) co_return;
    player->object().set_active(true);
    (void)player->play("LoadingStart");
    // Lets the frame finish, so that the length read next is that of the state just started.
    co_await EndOfFrame();
    if (platform::Animator* covering = Player(type))
        co_await Seconds(covering->current_state_length(0));
}

platform::Sequence SceneLoading::LoadingEnd(LoadingType type) {
    platform::Animator* player = Player(type);
    if (!player) co_return;
    (void)player->play("LoadingEnd");
    co_await EndOfFrame();
    // Looked up again after the wait, because the player may have been destroyed meanwhile.
    if (platform::Animator* uncovering = Player(type))
        co_await Seconds(uncovering->current_state_length(0));
    if (platform::Animator* done = Player(type)) done->object().set_active(false);
}

namespace {

// Clear, the image still catches the pointer: the covered screen takes no input.
void ShowCover(platform::Image& image, bool shown) {
    platform::Color color = image.color();
    color.a = shown ? 1.0f : 0.0f;
    image.set_color(color);
}

} // namespace

void SceneLoading_Dissolve::SetImageByScreenShot() {
    if (platform::Image* shown = image.get()) ShowCover(*shown, false);
    start_sequence(RecordFrame());
}

void SceneLoading_Dissolve::EndLoading() {
    loadingTexture.reset();
    if (platform::Image* shown = image.get()) {
        shown->set_texture(nullptr);
        ShowCover(*shown, false);
    }
}

platform::Sequence SceneLoading_Dissolve::RecordFrame() {
    co_await EndOfFrame();
    loadingTexture = std::make_shared<platform::Texture>(engine().device().capture_screen());
    platform::Image* shown = image.get();
    if (!shown) co_return;
    // Without a capture (nothing draws the screen) the plain cover stands in for it.
    if (loadingTexture->width > 0 && loadingTexture->height > 0) shown->set_texture(loadingTexture);
    ShowCover(*shown, true);
}
