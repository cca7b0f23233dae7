#include "app/loading.h"

#include "localisation/localizing_string_manager.h"
#include "platform/engine.h"

using platform::NextFrame;

void Loading::ShowLoading(LoadingMessageType loadingType) {
    platform::CanvasGroup* overlay = loadingUI.get();
    if (platform::Text* text = loadingText.get()) {
        auto index = static_cast<std::size_t>(loadingType);
        if (index < warningMessage.size())
            LocalizingStringManager::Instance().SetLangValue(*text, warningMessage[index], false);
    }
    if (!overlay || overlay->object().active_self()) return;
    auto index = static_cast<std::size_t>(loadingType);
    engine().trace("overlay", {{"op", "show"},
                               {"message", index < warningMessage.size() ? warningMessage[index]
                                                                         : std::string()}});
    loadingFadeCoroutine.stop();
    loadingFadeCoroutine = start_sequence(FadeInLoading());
}

void Loading::HideLoading() {
    platform::CanvasGroup* overlay = loadingUI.get();
    if (!overlay || !overlay->object().active_self()) return;
    engine().trace("overlay", {{"op", "hide"}});
    loadingFadeCoroutine.stop();
    loadingFadeCoroutine = start_sequence(FadeOutLoading());
}

platform::Sequence Loading::FadeInLoading() {
    platform::CanvasGroup* overlay = loadingUI.get();
    if (!overlay) co_return;
    overlay->object().set_active(true);
    overlay->set_alpha(0);
    while (loadingUI && loadingUI->alpha() < 1) {
        loadingUI->set_alpha(loadingUI->alpha() + 5 * engine().time().delta_time());
        co_await NextFrame();
    }
}

platform::Sequence Loading::FadeOutLoading() {
    platform::CanvasGroup* overlay = loadingUI.get();
    if (!overlay) co_return;
    overlay->object().set_active(true);
    while (loadingUI && loadingUI->alpha() > 0) {
        loadingUI->set_alpha(loadingUI->alpha() - 5 * engine().time().delta_time());
        co_await NextFrame();
    }
    if (loadingUI) loadingUI->object().set_active(false);
}
