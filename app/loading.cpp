/*
 * Fades a canvas group in and out with per-frame sequences and writes the message and the download
 * progress onto it. ShowLoading and HideLoading share one sequence handle, so starting either fade
 * stops the one before it. Whether the overlay's object is active decides if a fade starts:
 * showing needs it inactive, hiding needs it active. SetProgress writes the text and the bar but
 * does not open the overlay.
 */
#include "app/loading.h"

#include <algorithm>
#include <cstdio>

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
    // The message above is already set, so a call while the overlay is up changes its text without
    // restarting the fade.
    if (!overlay || overlay->object().active_self()) return;
    if (platform::Text* progress = progressText.get()) progress->set_text("");
    if (platform::RectTransform* fill = progressFill.get()) fill->set_anchor_max({0, 1});
    auto index = static_cast<std::size_t>(loadingType);
    engine().trace("overlay", {{"op", "show"},
                               {"message", index < warningMessage.size() ? warningMessage[index]
                                                                         : std::string()}});
    loadingFadeCoroutine.stop();
    loadingFadeCoroutine = start_sequence(FadeInLoading());
}

void Loading::SetProgress(std::uint64_t bytes, std::optional<std::uint64_t> total) {
    char line[32];
    int length = 0;
    float fraction = 0;
    if (total && *total > 0) {
        // Capped at 1, so more bytes than announced still read 100 %. The cast below cuts the
        // fraction off: 2 of 3 bytes show as 66 %.
        fraction = std::min(1.0f, static_cast<float>(bytes) / static_cast<float>(*total));
        length = std::snprintf(line, sizeof line, "%d %%", static_cast<int>(fraction * 100));
    } else {
        length = std::snprintf(line, sizeof line, "%.1f MB", static_cast<double>(bytes) / 1e6);
    }
    if (platform::Text* progress = progressText.get())
        progress->set_text(std::string(line, static_cast<std::size_t>(std::max(0, length))));
    // With an unknown or zero total the fraction is still 0, so the bar stays empty while the text
    // counts up.
    if (platform::RectTransform* fill = progressFill.get()) fill->set_anchor_max({fraction, 1});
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
    // The handle is read again after each wait, since the overlay may be destroyed between frames.
    while (loadingUI && loadingUI->alpha() < 1) {
        loadingUI->set_alpha(loadingUI->alpha() + 5 * engine().time().delta_time());
        co_await NextFrame();
    }
}

platform::Sequence Loading::FadeOutLoading() {
    platform::CanvasGroup* overlay = loadingUI.get();
    if (!overlay) co_return;
    overlay->object().set_active(true);
    // Starts from the present alpha: hiding halfway through a fade-in, at 0.5, takes about 0.1 s.
    while (loadingUI && loadingUI->alpha() > 0) {
        loadingUI->set_alpha(loadingUI->alpha() - 5 * engine().time().delta_time());
        co_await NextFrame();
    }
    if (loadingUI) loadingUI->object().set_active(false);
}
