/*
 * Places the checker by putting both anchors on one viewport point, which makes its size delta its
 * actual size.
 */
#include "popups/lobby/popup_tutorial_blocker.h"

void PopupTutorialBlocker::SetData(platform::Vec2 viewportPos, platform::Vec2 checkerSize) {
    platform::RectTransform* mark = checker.get();
    if (!mark) return;
    mark->set_anchors(viewportPos, viewportPos);
    mark->set_anchored_position({0, 0});
    mark->set_size_delta(checkerSize);
}
