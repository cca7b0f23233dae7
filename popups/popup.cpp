#include "popups/popup.h"

#include "audio/sound_manager.h"
#include "platform/engine.h"
#include "popups/popup_manager.h"

void Popup::OnPopupClose() {
    // Copied first: the event may reopen this very (pooled) popup and replace it.
    std::function<void()> event = closeEvent;
    PopupManager::Instance().Close();
    if (event) event();
}

void Popup::PlayOpenSound() {
    SoundManager::Instance().PlaySFX("sfx_button");
}

void Popup::PlayCloseSound() {
    SoundManager::Instance().PlaySFX("sfx_button");
}

void Popup::PlayOpenAnimation() {
    // A popup shown again while its opening still runs (opened and covered in one frame)
    // opens towards its resting size, not towards the shrunken size of that moment.
    if (openTween.active()) {
        openTween.kill(platform::Complete::No);
        object().set_local_scale(openRestScale);
    }
    openRestScale = object().local_scale();
    OnOpenAnimationStart();
    if (!isTweening) {
        OnOpenAnimationEnd();
        return;
    }
    openTween = OpenAnitaion();
}

platform::TweenHandle Popup::OpenAnitaion() {
    platform::Tweener& tweens = platform::Tweener::of(engine());
    return tweens.local_scale(
        object(), platform::Vec3{0, 0, 0}, object().local_scale(),
        {.duration = 0.2f, .delay = 0.1f, .ease = platform::Ease::OutBack, .on_complete = [this] {
             OnOpenAnimationEnd();
         }});
}
