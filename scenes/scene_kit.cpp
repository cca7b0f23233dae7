/*
 * Builds UI objects in layers: Element and FullScreen create a child and lay out its
 * RectTransform, AddImage and AddText put graphics on an existing object, and Button and
 * JewelAmount combine these into finished controls. Builders return references to what they made,
 * so callers can adjust it further. Nothing is kept between calls; the engine is reached through
 * the parent, except in Canvas, which takes it directly.
 */
#include "scenes/scene_kit.h"

#include "localisation/localizing_text.h"
#include "ui/dynamic_canvas_scaler.h"

namespace kit {

using platform::RectTransform;

Object& Canvas(platform::Engine& engine, const std::string& name, int sortOrder, Object* parent) {
    Object& canvas = engine.create_object(name, parent);
    platform::rect_transform(canvas);
    canvas.add_component<platform::Canvas>().set_sort_order(sortOrder);
    auto& scaler = canvas.add_component<platform::CanvasScaler>();
    scaler.set_scale_mode(platform::ScaleMode::ScaleWithScreenSize);
    scaler.set_reference_resolution(kReference);
    canvas.add_component<DynamicCanvasScaler>();
    return canvas;
}

Object& Element(Object& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size) {
    Object& element = parent.engine().create_object(name, &parent);
    RectTransform& rect = platform::rect_transform(element);
    // With both anchors on one point, the size delta is the element's whole size, whatever the
    // parent's size.
    rect.set_anchors(anchor, anchor);
    rect.set_size_delta(size);
    rect.set_anchored_position(position);
    return element;
}

Object& FullScreen(Object& parent, const std::string& name) {
    Object& element = parent.engine().create_object(name, &parent);
    RectTransform& rect = platform::rect_transform(element);
    // Anchors on opposite corners make the size delta an addition to the parent's size, so zero
    // keeps the child exactly as large as its parent.
    rect.set_anchors({0, 0}, {1, 1});
    rect.set_size_delta({0, 0});
    rect.set_anchored_position({0, 0});
    return element;
}

platform::Image& AddImage(Object& object, Color color, const std::string& sprite) {
    auto& image = object.add_component<platform::Image>();
    image.set_color(color);
    image.set_sprite(sprite);
    return image;
}

// Works on the given object instead of creating a child, and leaves its anchored position as it
// was.
void PopupPanel(Object& root, Vec2 size) {
    platform::RectTransform& rect = platform::rect_transform(root);
    rect.set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect.set_size_delta(size);
    AddImage(root, {0.12f, 0.13f, 0.22f, 1}, "popup_panel");
}

platform::Text& AddText(Object& object, const std::string& text, int fontSize,
                        platform::TextAlignment alignment) {
    auto& label = object.add_component<platform::Text>();
    label.set_text(text);
    label.set_font_size(fontSize);
    label.set_alignment(alignment);
    // Labels lie over controls, so they stay out of raycasts and let presses reach the image
    // beneath.
    label.set_raycast_target(false);
    return label;
}

platform::Button& Button(Object& parent, const std::string& name, Vec2 anchor, Vec2 position,
                         Vec2 size, const std::string& key, const std::string& label) {
    Object& object = Element(parent, name, anchor, position, size);
    AddImage(object, {0.3f, 0.34f, 0.74f, 1}, "button");
    auto& button = object.add_component<platform::Button>();
    Object& text = FullScreen(object, "Text");
    AddText(text, label, 36);
    // An empty key adds no LocalizingText, which leaves the literal label in place.
    if (!key.empty()) text.add_component<LocalizingText>().key = key;
    return button;
}

// Splits the row into a square of side size.y for the icon and the remaining width for the label.
// A 200 x 50 row gets a 40 x 40 icon at x 25 and a 150-wide label starting at x 50.
platform::Text& JewelAmount(Object& parent, const std::string& name, Vec2 anchor, Vec2 position,
                            Vec2 size, const std::string& amount, int fontSize) {
    Object& row = Element(parent, name, anchor, position, size);
    const float icon = size.y * 0.8f;
    AddImage(Element(row, "JewelIcon", {0, 0.5f}, {size.y / 2, 0}, {icon, icon}),
             {0.45f, 0.85f, 1, 1}, "jewel")
        .set_raycast_target(false);
    Object& text = Element(row, "TextAmount", {0, 0.5f}, {0, 0}, {size.x - size.y, size.y});
    RectTransform& rect = platform::rect_transform(text);
    // The pivot moves to the left edge, so the position set next is where the label begins, just
    // past the icon's square.
    rect.set_pivot({0, 0.5f});
    rect.set_anchored_position({size.y, 0});
    return AddText(text, amount, fontSize, platform::TextAlignment::MiddleLeft);
}

} // namespace kit
