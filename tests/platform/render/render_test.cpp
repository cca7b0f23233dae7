// The renderer on a real OpenGL ES 3 context without a window (Mesa's llvmpipe): small scenes
// drawn and read back, checked by the colours of regions. No context is a failure, not a skip:
// CI installs Mesa.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "platform/camera.h"
#include "platform/motion/particle_effect.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/renderer.h"
#include "platform/render/screen_changes.h"
#include "platform/render/sprite_library.h"
#include "platform/sprite_renderer.h"
#include "platform/ui/ui.h"
#include "tests/support/test_engine.h"

using namespace platform;

namespace {

// Half of the 720 x 1280 the canvases are laid out for, so expected places in pixels are canvas
// numbers divided by 2.
constexpr ScreenSize kScreen{360, 640};

// Channels run from 0 to 255. They are ints rather than bytes so that they can be compared,
// subtracted and printed as numbers.
struct Rgb {
    int r, g, b;
};

class RenderTest : public ::testing::Test {
protected:
    // Done here and not in a constructor because ASSERT_TRUE returns from the function on failure,
    // and GoogleTest then leaves out the test body. The context comes first: the renderer cannot
    // be created without a current one.
    void SetUp() override {
        auto made = OffscreenContext::create(kScreen.width, kScreen.height);
        ASSERT_TRUE(made) << made.error().message;
        context = std::move(*made);
        auto created = Renderer::create({find_default_fonts()});
        ASSERT_TRUE(created) << created.error().message;
        renderer = std::move(*created);
    }

    Engine& engine() { return t.engine(); }

    // A root canvas laid out for 720 x 1280 (so half scale on this screen).
    Object& make_canvas(int sort_order = 0) {
        engine().begin_build();
        Object& object = engine().create_object("Canvas");
        rect_transform(object);
        object.add_component<Canvas>().set_sort_order(sort_order);
        object.add_component<CanvasScaler>().set_reference_resolution({720, 1280});
        engine().end_build();
        return object;
    }
    // An element at `position` from the parent's bottom left, in canvas units.
    Object& element(Object& parent, Vec2 position, Vec2 size, const char* name = "Element") {
        Object& object = engine().create_object(name, &parent);
        RectTransform& rt = rect_transform(object);
        // Both anchors and the pivot lie at the bottom left. The size delta is then the size
        // itself, and the anchored position is the distance between the two bottom left corners.
        rt.set_anchors({0, 0}, {0, 0});
        rt.set_pivot({0, 0});
        rt.set_size_delta(size);
        rt.set_anchored_position(position);
        return object;
    }
    // Returns the component so that a test can go on to set its type, fill or texture. Its object
    // is reached through object().
    Image& image(Object& parent, Vec2 position, Vec2 size, Color color, std::string sprite = "") {
        Object& object = element(parent, position, size);
        auto& img = object.add_component<Image>();
        img.set_color(color);
        img.set_sprite(std::move(sprite));
        return img;
    }

    Texture draw(RenderTarget target) {
        // The pixels are read straight after drawing, so the picture returned is that of this draw
        // and of the engine's present state. No frame is stepped here.
        renderer->draw(engine(), target);
        return renderer->read_pixels(target);
    }
    Texture draw() { return draw(context->target()); }

    // The pixel at (x, y) in screen pixels from the bottom left.
    static Rgb at(const Texture& picture, int x, int y) {
        // Rows are stored from the top down with three bytes a pixel, so y is turned round. In a
        // 360 x 640 picture, (0, 0) is in row 639 and starts at byte 639 * 360 * 3 = 690120.
        // Nothing checks the range: x and y must lie inside the picture.
        std::size_t i = (static_cast<std::size_t>(picture.height - 1 - y) * picture.width + x) * 3;
        return {picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]};
    }
    // How many pixels of the area are brighter than `level` in any channel.
    static int lit(const Texture& picture, Rect area, int level = 128) {
        int count = 0;
        // The right and upper edges are left out: {30, 520, 100, 50} covers x 30 to 129 and y 520
        // to 569. The area must lie inside the picture, as at() does not check it.
        for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height); ++y)
            for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x) {
                Rgb p = at(picture, x, y);
                // A pixel exactly at the level does not count. The camera test relies on this,
                // since its half red background comes to no more than 128.
                if (std::max({p.r, p.g, p.b}) > level) ++count;
            }
        return count;
    }

    // The order of these three matters on the way out. Members are destroyed from the last to the
    // first, so the renderer goes while its context still exists.
    tapline::testing::TestEngine t{kScreen};
    std::unique_ptr<OffscreenContext> context;
    std::unique_ptr<Renderer> renderer;
};

// A macro, so that a failure is reported at the line of the test that used it. The pixel is
// evaluated once, each channel may be off by 3 for rounding and blending, and the do-while makes
// the whole a single statement.
#define EXPECT_RGB_NEAR(pixel, R, G, B)                                                            \
    do {                                                                                           \
        Rgb p_ = (pixel);                                                                          \
        EXPECT_NEAR(p_.r, R, 3);                                                                   \
        EXPECT_NEAR(p_.g, G, 3);                                                                   \
        EXPECT_NEAR(p_.b, B, 3);                                                                   \
    } while (0)

TEST_F(RenderTest, CanvasImagesAreTintedFilledAndClippedByMasks) {
    Object& canvas = make_canvas();
    // Covers the screen in blue, so a part that is not filled or is clipped away shows as blue.
    image(canvas, {0, 0}, {720, 1280}, {0, 0, 1, 1});
    // Half of a red bar, filled from the left.
    Image& bar = image(canvas, {100, 1000}, {400, 100}, {1, 0, 0, 1});
    bar.set_type(ImageType::Filled);
    // The bar spans x 50 to 250 in pixels, so its fill ends at 150. The samples are taken at 90
    // and 210, well away from that edge.
    bar.set_fill_amount(0.5f);
    // A quarter of a green disc area, clockwise from the top: the top right quadrant.
    Image& dial = image(canvas, {100, 600}, {200, 200}, {0, 1, 0, 1});
    dial.set_type(ImageType::Filled);
    dial.set_fill_method(FillMethod::Radial360);
    // The disc area spans 50 to 150 by 300 to 400 pixels, with its centre at (100, 350). One
    // sample lies in the filled quadrant at (125, 375), and one in each of the two quadrants
    // beside it.
    dial.set_fill_amount(0.25f);
    // A mask, and a child of it that reaches past its right edge; the group halves its alpha.
    Object& mask = element(canvas, {400, 200}, {200, 200});
    mask.add_component<RectMask>();
    // Positions add up through the parents: 400 + 100 = 500 units, so this begins at pixel 250 and
    // reaches to 400, while the mask ends at 300.
    Object& faded = element(mask, {100, 50}, {300, 100});
    // The group's alpha applies to the image on the same object, whose own colour stays opaque.
    faded.add_component<CanvasGroup>().set_alpha(0.5f);
    faded.add_component<Image>().set_color({1, 1, 1, 1});

    Texture picture = draw();
    // Canvas units are half pixels here.
    EXPECT_RGB_NEAR(at(picture, 50 + 40, 525), 255, 0, 0);  // the filled half
    EXPECT_RGB_NEAR(at(picture, 50 + 160, 525), 0, 0, 255); // the empty half
    EXPECT_RGB_NEAR(at(picture, 50 + 75, 300 + 75), 0, 255, 0);
    EXPECT_RGB_NEAR(at(picture, 50 + 25, 300 + 75), 0, 0, 255);
    EXPECT_RGB_NEAR(at(picture, 50 + 75, 300 + 25), 0, 0, 255);
    // Inside the mask: white at half alpha over blue; past it: blue.
    EXPECT_RGB_NEAR(at(picture, 200 + 80, 100 + 50), 128, 128, 255);
    // Pixel 320 is inside the white image but 20 pixels past the mask, so only the clipping keeps
    // it blue.
    EXPECT_RGB_NEAR(at(picture, 200 + 120, 100 + 50), 0, 0, 255);
}

TEST_F(RenderTest, TextsAreAlignedInTheirRectsAndBreakLines) {
    Object& canvas = make_canvas();
    // Gives each text a rect of 300 x 120 pixels, much larger than its words, so that the
    // alignment decides where they land.
    auto label = [&](Vec2 position, const char* text, TextAlignment alignment) {
        Object& object = element(canvas, position, {600, 240});
        auto& t = object.add_component<Text>();
        t.set_text(text);
        // 60 units make an em of 30 pixels.
        t.set_font_size(60);
        t.set_alignment(alignment);
        t.set_color({1, 1, 1, 1});
    };
    label({60, 900}, "Left", TextAlignment::UpperLeft);
    label({60, 500}, "Right", TextAlignment::MiddleRight);
    label({60, 100}, "one\ntwo", TextAlignment::LowerCenter);
    Texture picture = draw();
    // Rects in pixels: x 30..330; the upper one y 450..570, the middle 250..370, the lower
    // 50..170.
    EXPECT_GT(lit(picture, {30, 520, 100, 50}), 100);
    // The right third of the upper rect must be empty. Together with the lit left part this tells
    // left alignment from centred.
    EXPECT_EQ(lit(picture, {230, 450, 100, 120}), 0);
    EXPECT_GT(lit(picture, {230, 290, 100, 40}), 100);
    // The same check the other way round: nothing in the left half of the right-aligned text.
    EXPECT_EQ(lit(picture, {30, 250, 150, 120}), 0);
    // Two lines, centred: both bands lit in the middle, the sides dark.
    EXPECT_GT(lit(picture, {130, 55, 100, 25}), 50);
    // The second band lies 40 pixels above the first. Text on a single line could not light both.
    EXPECT_GT(lit(picture, {130, 95, 100, 25}), 50);
    EXPECT_EQ(lit(picture, {30, 50, 60, 120}), 0);
}

// Small text keeps its strokes: at an em of 10 pixels a line of digits carries at least the
// ink it has at 80, for its size, wherever it falls between pixel rows, and a hyphen (a stroke
// less than a pixel thick) always shows.
TEST_F(RenderTest, SmallTextKeepsItsStrokesAtAnySubpixelPlace) {
    Object& canvas = make_canvas();
    // The canvas is at half scale: 2 canvas units a pixel.
    auto label = [&](Vec2 position, Vec2 size, const char* text, int fontSize) {
        Object& object = element(canvas, position, size);
        auto& t = object.add_component<Text>();
        t.set_text(text);
        t.set_font_size(fontSize);
        t.set_alignment(TextAlignment::MiddleLeft);
        t.set_color({1, 1, 1, 1});
    };
    constexpr const char* kDigits = "17450 48";
    label({20, 1000}, {700, 240}, kDigits, 160);
    constexpr int kPlaces = 4;
    for (int i = 0; i < kPlaces; ++i) {
        // The lines begin at 100, 160.25, 220.5 and 280.75 pixels, which covers each quarter of a
        // pixel row once.
        float y = 200 + 120 * static_cast<float>(i) + 0.5f * static_cast<float>(i); // +1/4 px
        label({20, y}, {300, 40}, kDigits, 20);
        label({400, y}, {100, 40}, "-", 20);
    }
    Texture picture = draw();
    // Adds up an area's coverage in whole pixels and finds its brightest pixel. The text is white,
    // so the red channel alone tells how much of a pixel is covered.
    auto ink = [&](Rect area) {
        double sum = 0;
        int brightest = 0;
        for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height); ++y)
            for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x) {
                Rgb p = at(picture, x, y);
                sum += p.r / 255.0;
                brightest = std::max(brightest, p.r);
            }
        return std::pair{sum, brightest};
    };
    // The large text gives the measure for the small one. Coverage grows with the square of the
    // em, and 80 / 10 = 8 squared is 64.
    double large = ink({0, 490, 360, 140}).first / 64; // an em of 80 pixels, 64 times the area
    // The ratios below divide by this. A missing or nearly empty large text would make them
    // meaningless, so the test stops here.
    ASSERT_GT(large, 10);
    for (int i = 0; i < kPlaces; ++i) {
        SCOPED_TRACE("a quarter pixel up, times " + std::to_string(i));
        // The windows stay on whole pixels while the text moves by up to 0.75 pixel. They are 20
        // pixels high for an em of 10, which leaves room for that.
        float y = 100 + 60 * static_cast<float>(i);
        auto [digits, _] = ink({0, y, 180, 20});
        // The hyphen's label starts at 400 units, which is pixel 200, so this window begins a
        // little to its left and holds no digits.
        auto [hyphenInk, hyphen] = ink({195, y, 30, 20});
        EXPECT_GT(digits / large, 0.9) << "no ink lost";
        EXPECT_LT(digits / large, 1.8) << "darkened, not smeared";
        // Brightness and total ink are checked together: one bright pixel alone would not rule out
        // a blot, and little ink alone would not rule out a stroke too faint to see.
        EXPECT_GE(hyphen, 150) << "the hyphen's stroke shows";
        EXPECT_LT(hyphenInk, 8) << "as a stroke, not a blot";
    }
}

TEST_F(RenderTest, KoreanTextShows) {
    Object& canvas = make_canvas();
    Object& object = element(canvas, {0, 500}, {720, 200});
    auto& text = object.add_component<Text>();
    // A Hangul syllable takes three bytes in UTF-8, so this text also needs multi-byte characters
    // to be read correctly and a font that has them.
    text.set_text("한글 글자");
    text.set_font_size(80);
    text.set_alignment(TextAlignment::MiddleCenter);
    Texture picture = draw();
    // The rect covers y 250 to 350 in pixels, and an em is 40 pixels. Text that came out blank
    // would leave this area dark.
    EXPECT_GT(lit(picture, {80, 250, 200, 100}), 300);
}

TEST_F(RenderTest, WorldCamerasDrawTheirLayersInDepthOrderFarObjectsFirst) {
    auto camera = [&](const char* name, float depth) -> Camera& {
        Object& object = engine().create_object(name);
        // The cameras look along positive z. From -10, the sprites at z 0, 3 and 5 all lie in
        // front, and a larger z is farther away.
        object.set_local_position({0, 0, -10});
        auto& c = object.add_component<Camera>();
        // The value is half the height of the view: 640 pixels over 10 units gives the 64.
        c.orthographic_size = 5; // 10 units tall: 64 pixels a unit
        c.depth = depth;
        return c;
    };
    // Created front first: the depth decides.
    Camera& front = camera("Front", 0);
    // This camera draws second. Clearing the screen would wipe out what the back camera has drawn.
    front.clear = CameraClear::Nothing;
    // Every layer but 8, the exact opposite of the back camera's mask, so each sprite is drawn by
    // one camera only.
    front.culling_mask = ~(1u << 8);
    Camera& back = camera("Back", -1);
    back.background = {0.5f, 0, 0, 1};
    back.culling_mask = 1u << 8;
    // Each sprite is 2 x 2 units, which is 128 pixels a side around its position.
    auto sprite = [&](const char* name, Vec3 at, Color color, int layer) {
        Object& object = engine().create_object(name);
        object.set_position(at);
        object.set_layer(layer);
        auto& s = object.add_component<SpriteRenderer>();
        s.color = color;
        s.size = {2, 2};
    };
    sprite("BackgroundBox", {-1.5f, 0, 5}, {1, 1, 1, 1}, 8);
    // Near first in the hierarchy, far second: the far one is still drawn below.
    sprite("Near", {0.5f, 0, 0}, {0, 1, 0, 1}, 0);
    // Covers x 212 to 340 in pixels, while the near one covers 148 to 276. The sample at 228 lies
    // in both and the one at 308 only in this one.
    sprite("Far", {1.5f, 0, 3}, {0, 0, 1, 1}, 0);
    Object& label = engine().create_object("Label");
    // Three units below the centre is pixel row 320 - 192 = 128, the middle of the area checked
    // for the label.
    label.set_position({0, -3, 0});
    auto& mesh = label.add_component<TextMesh>();
    mesh.set_text("88");
    mesh.set_font_size(10);
    mesh.set_character_size(0.1f);
    mesh.set_color({1, 1, 0, 1});

    Texture picture = draw();
    // Screen centre (180, 320); a unit is 64 pixels.
    EXPECT_RGB_NEAR(at(picture, 180 - 128, 320), 255, 255, 255);     // background layer
    EXPECT_RGB_NEAR(at(picture, 180 + 48, 320), 0, 255, 0);          // near over far
    EXPECT_RGB_NEAR(at(picture, 180 + 128, 320), 0, 0, 255);         // far alone
    // The background box begins at pixel 20 and ends at row 384, so this corner shows the bare
    // clear colour, half red.
    EXPECT_RGB_NEAR(at(picture, 10, 620), 128, 0, 0);                // the back camera's clear
    EXPECT_GT(lit(picture, {180 - 40, 320 - 192 - 32, 80, 64}), 50); // the label
    // The strip above the label must stay unlit, which bounds the height of the glyphs. The half
    // red behind them is not bright enough to count.
    EXPECT_EQ(lit(picture, {180 - 40, 320 - 192 + 40, 80, 30}), 0);
}

// A window redraws only what changed into the renderer's kept picture: after every kind of
// change, that picture must be exactly the frame drawn whole.
TEST_F(RenderTest, AKeptPictureRedrawnWhereItChangedIsTheWholeFrame) {
    Object& canvas = make_canvas();
    image(canvas, {0, 0}, {720, 1280}, {0.2f, 0.3f, 0.4f, 1});
    Image& box = image(canvas, {100, 100}, {120, 120}, {1, 0, 0, 1});
    // Half transparent, so drawing it twice over the same place would give a different colour. A
    // redrawn area must therefore start again from what lies below.
    Image& disc = image(canvas, {400, 700}, {200, 200}, {0, 1, 0, 0.5f});
    Object& label = element(canvas, {60, 1000}, {400, 80}, "Label");
    auto& text = label.add_component<Text>();
    text.set_text("88");
    text.set_font_size(40);

    // Remembers the frame last drawn and compares the next one with it to find the area that
    // differs.
    render::ScreenChanges screen;
    const RenderTarget target = context->target();
    const Vec2 size{static_cast<float>(kScreen.width), static_cast<float>(kScreen.height)};
    // The kept picture after this frame, and the area drawn (none: nothing drawn).
    auto kept = [&](std::optional<render::ClipRect>& drawn) {
        // Building only prepares the frame. Whether and where to draw is decided afterwards from
        // the comparison.
        const render::Frame& frame = renderer->build(engine(), target);
        // Changed textures are passed in as well, since they can alter the picture where no
        // element has moved. The case with a new glyph expects the whole screen for that reason.
        drawn = screen.area_to_draw(frame, target, size, renderer->textures_changed());
        if (drawn) {
            renderer->submit_kept(engine(), target, *drawn);
            // Makes this frame the one the next is compared with. Without it, later changes would
            // be measured against a picture that is no longer the kept one.
            screen.drawn(frame, target);
        } else {
            // With nothing to draw, the kept picture is put on the target as it is, so the read
            // below works in both cases.
            renderer->show_kept();
        }
        return renderer->read_pixels(target);
    };
    std::optional<render::ClipRect> area;
    (void)kept(area);
    ASSERT_TRUE(area);
    // There is no earlier frame to compare with, so all of the screen must be drawn.
    EXPECT_EQ(area->width * area->height, kScreen.width * kScreen.height) << "first: whole";

    struct Case {
        const char* change;
        std::function<void()> make;
        bool partial; // drawn only in part of the screen
    };
    // The changes add up: each case starts from the scene the one before left, so the box is
    // hidden and shown at the place it was moved to.
    const Case cases[] = {
        {"moved",
         [&] {
             rect_transform(box.object()).set_anchored_position({300, 200});
         },
         true},
        {"turned", [&] { disc.object().set_local_rotation(30); }, true},
        {"faded",
         [&] {
             disc.set_color({0, 1, 0, 0.2f});
         },
         true},
        {"text changed", [&] { text.set_text("89"); }, false}, // a new glyph: uploaded
        {"hidden", [&] { box.object().set_active(false); }, false},
        {"shown", [&] { box.object().set_active(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        // Must be read before the whole frame is drawn below, because both use the same target.
        const Texture picture = kept(area);
        ASSERT_TRUE(area) << "a change is drawn";
        // A partial case must cover less than the full screen, and the others exactly all of it,
        // so drawing too much fails here just as drawing too little does.
        EXPECT_EQ(area->width * area->height < kScreen.width * kScreen.height, c.partial);
        const Texture whole = draw();
        // Every byte must match, with no tolerance. The comparison is inside EXPECT_TRUE so that a
        // failure does not print two whole pictures.
        EXPECT_TRUE(picture.rgb == whole.rgb) << "the kept picture differs from the frame";
    }
    (void)kept(area);
    EXPECT_FALSE(area) << "nothing changed: nothing drawn";
}

TEST_F(RenderTest, DrawCallsGrowWithTextureAndClipChangesNotWithElements) {
    Object& canvas = make_canvas();
    auto& library = engine().module<SpriteLibrary>();
    // A 16 x 16 sprite painted on demand: a white circle of radius 7 about the centre, which
    // leaves a rim of one pixel.
    library.add("dot", {16, 16, {}, 100, [](paint::Pixmap& p) {
                            paint::fill(
                                p, [&](Vec2 q) { return paint::circle(q, p.centre(), 7); },
                                Color{1, 1, 1, 1});
                        }});
    // Fills 20 rows of 25, up to 696 by 1164 units, below the text at 1200. Odd ones use the
    // sprite and even ones none, so a texture change between the two would cost hundreds of draw
    // calls.
    for (int i = 0; i < 500; ++i)
        image(canvas, {static_cast<float>(i % 25) * 28, static_cast<float>(i / 25) * 60}, {24, 24},
              {1, 1, 1, 1}, i % 2 ? "dot" : "");
    Object& words = element(canvas, {0, 1200}, {720, 80});
    words.add_component<Text>().set_text("Sprites and glyphs share one atlas");
    (void)draw();
    EXPECT_EQ(renderer->stats().draw_calls, 1);
    EXPECT_EQ(renderer->stats().textures, 1);
    // Each image needs at least the four corners of its rectangle. This shows that the single draw
    // call really holds all 500.
    EXPECT_GE(renderer->stats().vertices, 500 * 4);

    // A masked group in the middle of the canvas: one draw inside it, one after it.
    Object& mask = element(canvas, {0, 0}, {100, 100});
    mask.add_component<RectMask>();
    image(mask, {0, 0}, {50, 50}, {1, 0, 0, 1});
    Object& after = element(canvas, {200, 200}, {10, 10});
    // Without an element after the mask there would be no change back to the unclipped state, and
    // the count would stay at two.
    after.add_component<Image>();
    (void)draw();
    // One for everything before the mask, one clipped to it, and one after it.
    EXPECT_EQ(renderer->stats().draw_calls, 3);
}

TEST_F(RenderTest, TheLogicalScreenIsLetterboxedIntoTheDrawable) {
    context->resize(480, 480);
    // The height limits the scale: 480 / 640 = 0.75, so the width is 360 * 0.75 = 270, and (480 -
    // 270) / 2 = 105 is left on each side.
    RenderTarget target = letterbox(kScreen, 480, 480);
    EXPECT_EQ(target.viewport, (Rect{105, 0, 270, 480}));
    Object& canvas = make_canvas();
    image(canvas, {0, 0}, {720, 1280}, {0, 1, 0, 1});
    Texture picture = draw(target);
    EXPECT_EQ(picture.width, 480);
    // Pixel 50 lies in the left bar, which ends at 105, and pixel 430 in the right one, which
    // begins at 375.
    EXPECT_RGB_NEAR(at(picture, 50, 240), 0, 0, 0);
    EXPECT_RGB_NEAR(at(picture, 430, 240), 0, 0, 0);
    EXPECT_RGB_NEAR(at(picture, 240, 240), 0, 255, 0);
    // Just inside the bottom left corner of the viewport, to show that the picture reaches its
    // edges.
    EXPECT_RGB_NEAR(at(picture, 110, 5), 0, 255, 0);
    // Reads only the logical screen, without the bars, so the size is that of the viewport and not
    // of the drawable.
    Texture screen = renderer->read_pixels(target, ReadArea::Viewport);
    EXPECT_EQ(screen.width, 270);
    EXPECT_EQ(screen.height, 480);
}

TEST_F(RenderTest, AScreenCaptureDrawsBackUpright) {
    Object& canvas = make_canvas();
    // Red above and blue below, so a picture that came back upside down would swap the two
    // colours.
    Image& top = image(canvas, {0, 640}, {720, 640}, {1, 0, 0, 1});
    Image& bottom = image(canvas, {0, 0}, {720, 640}, {0, 0, 1, 1});
    (void)draw();
    auto capture =
        std::make_shared<Texture>(renderer->read_pixels(context->target(), ReadArea::Viewport));
    // Both halves are hidden before the second draw, so the colours found then can come only from
    // the capture.
    top.object().set_active(false);
    bottom.object().set_active(false);
    // White as the tint leaves the colours of the capture unchanged.
    image(canvas, {0, 0}, {720, 1280}, {1, 1, 1, 1}).set_texture(capture);
    Texture picture = draw();
    EXPECT_RGB_NEAR(at(picture, 180, 500), 255, 0, 0);
    EXPECT_RGB_NEAR(at(picture, 180, 100), 0, 0, 255);
    EXPECT_EQ(renderer->stats().textures, 1);
}

TEST_F(RenderTest, APressedButtonIsDarkerAndADisabledOneGrey) {
    Object& canvas = make_canvas();
    // Covers 130 to 230 by 270 to 370 pixels, so the touch and the samples at (180, 320) fall on
    // its centre. The face is white, which makes the button's tint directly readable.
    Image& face = image(canvas, {260, 540}, {200, 200}, {1, 1, 1, 1});
    auto& button = face.object().add_component<Button>();
    Rgb normal = at(draw(), 180, 320);
    // The touch is queued for the next frame and takes effect in the step below, so the picture
    // has to be drawn after it.
    t.next_input().touches.push_back({0, TouchPhase::Began, {180, 320}, {}});
    t.step();
    Rgb pressed = at(draw(), 180, 320);
    // The touch is lifted before the button is disabled, so that the last sample shows the
    // disabled look and not the pressed one.
    t.next_input().touches.push_back({0, TouchPhase::Ended, {180, 320}, {}});
    t.step();
    button.set_interactable(false);
    Rgb disabled = at(draw(), 180, 320);
    EXPECT_EQ(normal.r, 255);
    EXPECT_LT(pressed.r, 210);
    EXPECT_LT(disabled.r, 200);
}

TEST_F(RenderTest, ParticlesGlowInTheWorldAndOnCanvases) {
    Object& camera = engine().create_object("Camera");
    camera.set_local_position({0, 0, -10});
    camera.add_component<Camera>().background = {0, 0, 0, 1};
    Object& burst = engine().create_object("Burst");
    // The camera keeps its default view size, and the sample below counts on 64 pixels a unit: two
    // units left of the centre is 180 - 128 = 52.
    burst.set_position({-2, 0, 0});
    // Without speed the particles stay stacked on their origin, so one sample there is enough.
    // Nothing calls play(), so the effect has to start by itself.
    burst.add_component<ParticleEffect>(ParticleSettings{.burst_count = 20,
                                                         .lifetime = 5,
                                                         .start_speed = 0,
                                                         .start_size = 1,
                                                         .start_color = {1, 0.5f, 0, 1}});
    Object& canvas = make_canvas();
    Object& spark = element(canvas, {540, 640}, {10, 10});
    // On a canvas the particle size is in canvas units: 60 is 30 pixels here, whereas the 1 of the
    // world effect is one unit of 64 pixels.
    spark.add_component<ParticleEffect>(ParticleSettings{.burst_count = 5,
                                                         .lifetime = 5,
                                                         .start_speed = 0,
                                                         .start_size = 60,
                                                         .start_color = {0, 1, 1, 1}});
    // The bursts are born in this step. Drawn before it, the scene would hold no particles.
    t.step();
    Texture picture = draw();
    Rgb world = at(picture, 180 - 128, 320);
    EXPECT_GT(world.r, 200);
    EXPECT_LT(world.b, 30);
    // The element's corner at (540, 640) units is pixel (270, 320). Green and blue are full in the
    // start colour and red is absent.
    Rgb ui = at(picture, 270, 320);
    EXPECT_GT(ui.g, 200);
    EXPECT_LT(ui.r, 30);
}

TEST_F(RenderTest, AnUnknownSpriteDrawsAPlaceholderAndSaysSoOnce) {
    Object& canvas = make_canvas();
    image(canvas, {0, 0}, {360, 360}, {1, 1, 1, 1}, "no_such_picture");
    // The same name a second time, and a second draw below, give the warning four chances to
    // appear.
    image(canvas, {360, 0}, {360, 360}, {1, 1, 1, 1}, "no_such_picture");
    ::testing::internal::CaptureStderr();
    Texture picture = draw();
    (void)draw();
    std::string said = ::testing::internal::GetCapturedStderr();
    // Counts line ends, so one warning has to be exactly one line.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no_such_picture"), std::string::npos);
    int magenta = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 180; ++x) {
            Rgb p = at(picture, x, y);
            if (p.r > 200 && p.g < 60 && p.b > 200) ++magenta;
        }
    // The first image is 180 x 180 pixels. Only a quarter of it needs to be magenta, which leaves
    // room for other colours in the placeholder.
    EXPECT_GT(magenta, 180 * 180 / 4);
}

TEST(RendererFonts, AMissingFontFallsBackToTheNextWithOneWarning) {
    // Held until the end of the test, since the renderer needs a living context. This test does
    // without the fixture because it creates the renderer with fonts of its own.
    auto context = OffscreenContext::create(kScreen.width, kScreen.height);
    ASSERT_TRUE(context) << context.error().message;
    std::vector<FontSource> fonts = find_default_fonts();
    ASSERT_FALSE(fonts.empty());
    // Put first, so the missing file is tried before the fonts that do exist.
    fonts.insert(fonts.begin(), FontSource{"/nonexistent/Missing.ttf", "", nullptr});
    ::testing::internal::CaptureStderr();
    auto renderer = Renderer::create({fonts});
    std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(renderer) << renderer.error().message;
    // The renderer still comes about, and the one line must name the file that could not be used.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("/nonexistent/Missing.ttf"), std::string::npos);

    ::testing::internal::CaptureStderr();
    auto none = Renderer::create({{FontSource{"/nonexistent/Missing.ttf", "", nullptr}}});
    (void)::testing::internal::GetCapturedStderr();
    // With no other font to fall back on, creation must fail with an error instead of giving a
    // renderer that has no text.
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().message.find("font"), std::string::npos);
}

TEST(RendererContext, WithoutAContextItSaysWhatIsMissing) {
    // No context is current in this process.
    auto renderer = Renderer::create({find_default_fonts()});
    // The fonts are passed as usual, so that the missing context is what creation fails on, and
    // the message has to name the version needed.
    ASSERT_FALSE(renderer);
    EXPECT_NE(renderer.error().message.find("OpenGL ES 3.0"), std::string::npos)
        << renderer.error().message;
}

} // namespace
