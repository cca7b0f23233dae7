#pragma once

#include "platform/math.h"
#include "platform/ui/rect_transform.h"
#include "popups/popup.h"

// A full-screen blocker that leaves one place to tap: its checker. The tap on the checker closes
// the blocker, which runs its close event.
class PopupTutorialBlocker : public Popup {
public:
    // Placed by anchors relative to the popup's full-screen rectangle.
    platform::Handle<platform::RectTransform> checker;
    // The message, a callout hung on the checker (its child) that points at it: below the
    // checker in the upper half of the screen, above it in the lower half, and shifted
    // sideways so that it stays on the screen wherever the checker is.
    platform::Handle<platform::RectTransform> callout;
    // The callout's tip, between the callout and the checker.
    platform::Handle<platform::RectTransform> calloutTip;

    // Marks `viewportPos` (0 to 1 across the screen) with a checker of `checkerSize` canvas units.
    void SetData(platform::Vec2 viewportPos, platform::Vec2 checkerSize);

private:
    void PlaceCallout(platform::Vec2 viewportPos, platform::Vec2 checkerSize);
};
