#pragma once
// A full-screen overlay with one line of text, shown while the player waits for something
// they cannot hurry (a music download). It fades in and out in about 0.2 s. The trace has
// `overlay` with `op` show (and the message's key) when a fade-in starts, hide when a fade-out
// starts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/mono_singleton.h"
#include "platform/sequence.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"

enum class LoadingMessageType : std::int32_t {
    Music_Downloading = 0,
};

class Loading : public MonoSingleton<Loading> {
public:
    std::array<std::string, 1> warningMessage{"Loading_Music_Downloading"};
    platform::Handle<platform::CanvasGroup> loadingUI;
    platform::Handle<platform::Text> loadingText;
    // How much of the download has arrived: a bar that fills (while the size is known) and a
    // line under it, "42 %" or "1.3 MB". Empty when the overlay opens.
    platform::Handle<platform::Text> progressText;
    platform::Handle<platform::RectTransform> progressFill;
    platform::SequenceHandle loadingFadeCoroutine;

    void ShowLoading(LoadingMessageType loadingType);
    void HideLoading();
    void SetProgress(std::uint64_t bytes, std::optional<std::uint64_t> total);
    platform::Sequence FadeInLoading();
    platform::Sequence FadeOutLoading();
};
