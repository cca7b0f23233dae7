#pragma once
// Small builders for scene data: canvases, laid-out elements, images, labels and buttons.

#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"

namespace kit {

using platform::Color;
using platform::Object;
using platform::Vec2;

constexpr Vec2 kReference{720, 1280};

// A screen-space canvas scaled from the 720 x 1280 reference.
Object& Canvas(platform::Engine& engine, const std::string& name, int sortOrder,
               Object* parent = nullptr);
// A child element anchored at `anchor` (both corners), at `position` with `size`.
Object& Element(Object& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size);
// A child element stretched over its parent.
Object& FullScreen(Object& parent, const std::string& name);
platform::Image& AddImage(Object& object, Color color, const std::string& sprite = "");
// Makes `root` a popup's centred panel of `size`.
void PopupPanel(Object& root, Vec2 size);
platform::Text& AddText(Object& object, const std::string& text, int fontSize,
                        platform::TextAlignment alignment = platform::TextAlignment::MiddleCenter);
// A labelled button; `key` localises the label on its first frame (empty: `label` as given).
platform::Button& Button(Object& parent, const std::string& name, Vec2 anchor, Vec2 position,
                         Vec2 size, const std::string& key, const std::string& label = "");

// A jewel amount as the counter shows it: the jewel picture, then `amount` on its right, in an
// element of `size` (the picture takes its height). Answers the amount's label.
platform::Text& JewelAmount(Object& parent, const std::string& name, Vec2 anchor, Vec2 position,
                            Vec2 size, const std::string& amount, int fontSize);

// A click handler calling `method` on `target` while it is alive.
template <class T>
std::function<void()> Call(T& target, void (T::*method)()) {
    platform::Handle<T> handle(target);
    return [handle, method] {
        if (T* t = handle.get()) (t->*method)();
    };
}

} // namespace kit
