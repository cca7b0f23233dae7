#pragma once
// What a renderer draws: images and texts on canvases, text meshes in the world. These keep
// only the values a renderer needs; drawing is the renderer's job (see draw_list.h).

#include <memory>
#include <string>

#include "platform/device.h"
#include "platform/object.h"

namespace platform {

// An element drawn in its RectTransform's rectangle. With `raycast_target` it also catches the
// pointer (hidden ones too: an invisible full-screen image is a blocker).
class Graphic : public Component {
public:
    Color color() const { return m_color; }
    void set_color(Color color) { m_color = color; }
    bool raycast_target() const { return m_raycast_target; }
    void set_raycast_target(bool target) { m_raycast_target = target; }

    // Inside the element's rectangle (false without a RectTransform).
    bool contains_screen_point(Vec2 screen) const;

protected:
    // Listed in the engine's EnabledComponents<Graphic> while enabled, for pointer routing.
    void on_enable() override;
    void on_disable() override;

private:
    Color m_color;
    bool m_raycast_target = true;
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
public:
    // The sprite's resource name; empty draws a plain rectangle of the colour.
    const std::string& sprite() const { return m_sprite; }
    void set_sprite(std::string sprite) { m_sprite = std::move(sprite); }
    // A picture made at run time (a screen capture); when set, it is drawn instead of the
    // sprite.
    const std::shared_ptr<const Texture>& texture() const { return m_texture; }
    void set_texture(std::shared_ptr<const Texture> texture) { m_texture = std::move(texture); }
    ImageType type() const { return m_type; }
    void set_type(ImageType type) { m_type = type; }
    // Filled images show this share of the sprite, 0 to 1, from the left, the bottom or,
    // radially, clockwise from the top.
    FillMethod fill_method() const { return m_fill_method; }
    void set_fill_method(FillMethod method) { m_fill_method = method; }
    float fill_amount() const { return m_fill_amount; }
    void set_fill_amount(float amount);

private:
    std::string m_sprite;
    std::shared_ptr<const Texture> m_texture;
    ImageType m_type = ImageType::Simple;
    FillMethod m_fill_method = FillMethod::Horizontal;
    float m_fill_amount = 1;
};

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
public:
    const std::string& text() const { return m_text; }
    void set_text(std::string text) { m_text = std::move(text); }
    // The font's resource name; empty is the renderer's default font.
    const std::string& font() const { return m_font; }
    void set_font(std::string font) { m_font = std::move(font); }
    // In canvas units.
    int font_size() const { return m_font_size; }
    void set_font_size(int size) { m_font_size = size; }
    TextAlignment alignment() const { return m_alignment; }
    void set_alignment(TextAlignment alignment) { m_alignment = alignment; }

private:
    std::string m_text;
    std::string m_font;
    int m_font_size = 14;
    TextAlignment m_alignment = TextAlignment::UpperLeft;
};

// A text label placed in the world (on the game board), anchored at its object's position.
class TextMesh : public Component {
public:
    const std::string& text() const { return m_text; }
    void set_text(std::string text) { m_text = std::move(text); }
    const std::string& font() const { return m_font; }
    void set_font(std::string font) { m_font = std::move(font); }
    int font_size() const { return m_font_size; }
    void set_font_size(int size) { m_font_size = size; }
    // World units per font point: a glyph is about font_size * character_size tall.
    float character_size() const { return m_character_size; }
    void set_character_size(float size) { m_character_size = size; }
    Color color() const { return m_color; }
    void set_color(Color color) { m_color = color; }
    // Which point of the text sits at the object's position.
    TextAlignment anchor() const { return m_anchor; }
    void set_anchor(TextAlignment anchor) { m_anchor = anchor; }

private:
    std::string m_text;
    std::string m_font;
    int m_font_size = 0;
    float m_character_size = 1;
    Color m_color;
    TextAlignment m_anchor = TextAlignment::MiddleCenter;
};

// Clips the drawing of everything below it to its rectangle, and the pointer hits too: a part
// of a child outside the mask neither shows nor catches the pointer.
class RectMask : public Component {};

} // namespace platform
