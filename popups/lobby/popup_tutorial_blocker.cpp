#include "popups/lobby/popup_tutorial_blocker.h"

#include <algorithm>

void PopupTutorialBlocker::SetData(platform::Vec2 viewportPos, platform::Vec2 checkerSize) {
    platform::RectTransform* mark = checker.get();
    if (!mark) return;
    mark->set_anchors(viewportPos, viewportPos);
    mark->set_anchored_position({0, 0});
    mark->set_size_delta(checkerSize);
    PlaceCallout(viewportPos, checkerSize);
}

void PopupTutorialBlocker::PlaceCallout(platform::Vec2 viewportPos, platform::Vec2 checkerSize) {
    constexpr float kGap = 14;
    const bool below = viewportPos.y >= 0.5f;
    const float side = below ? -1.0f : 1.0f;
    const float edge = checkerSize.y / 2 + kGap;
    if (platform::RectTransform* tip = calloutTip.get())
        tip->set_anchored_position({0, side * (edge + tip->size_delta().y / 2)});

    platform::RectTransform* box = callout.get();
    if (!box) return;
    // The tip is a turned square whose far half hides under the box.
    const platform::RectTransform* tip = calloutTip.get();
    const float tipLength = tip ? tip->size_delta().y / 2 : 0;
    // The pivot's x follows the checker's, which keeps the box inside the screen's width.
    box->set_pivot({std::clamp(viewportPos.x, 0.0f, 1.0f), below ? 1.0f : 0.0f});
    box->set_anchored_position({0, side * (edge + tipLength)});
}
