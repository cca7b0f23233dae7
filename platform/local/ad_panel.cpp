/*
 * Builds a full-screen panel out of ordinary UI objects on the first show() and afterwards only
 * switches it on and off. show() stores the close callback and resets the countdown,
 * set_seconds_left() rewrites the status line, and hide() drops the callback. The button reaches
 * that callback through a weak pointer, so a press after the panel is hidden or gone does nothing.
 */
#include "platform/local/ad_panel.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect_transform.h"

namespace platform {

namespace {

// Laid out on the game's 720 x 1280 reference screen.
constexpr Vec2 kReference{720, 1280};

Object& element(Object& parent, const std::string& name, Vec2 anchor, Vec2 size) {
    Object& object = parent.engine().create_object(name, &parent);
    RectTransform& rect = rect_transform(object);
    // With both anchors on one point, the size delta is the element's own size. On the reference
    // screen the title's {0.5, 0.72} lies at 360, 921.6.
    rect.set_anchors(anchor, anchor);
    rect.set_size_delta(size);
    rect.set_anchored_position({0, 0});
    return object;
}

Text& label(Object& object, const std::string& text, int size) {
    auto& label = object.add_component<Text>();
    label.set_text(text);
    label.set_font_size(size);
    label.set_alignment(TextAlignment::MiddleCenter);
    label.set_color({0.92f, 0.93f, 0.97f, 1});
    // The close label fills its whole button, so it must leave the press to the button beneath.
    label.set_raycast_target(false);
    return label;
}

// The panel's texts, Korean on a Korean device and English on any other.
struct PanelTexts {
    const char* title;
    const char* close;
    const char* interstitial;
    const char* rewarded_video;
    const char* closes_in; // printf formats of the seconds left
    const char* reward_in;
};

constexpr PanelTexts kEnglish{"Advertisement",  "Close",           "Interstitial",
                              "Rewarded video", "Closes in %ld s", "Reward in %ld s"};
constexpr PanelTexts kKorean{"광고",        "닫기",          "전면 광고",
                             "보상형 영상", "%ld초 후 닫힘", "%ld초 후 보상"};

// Looked up at each call, while the title and the close label keep the language they were built
// with.
const PanelTexts& texts_for(Engine& engine) {
    return engine.device().language() == "ko" ? kKorean : kEnglish;
}

} // namespace

AdPanel::~AdPanel() {
    *m_on_close = nullptr;
    if (Object* root = m_root.get()) root->destroy();
}

void AdPanel::build() {
    Object& root = m_engine.create_persistent_object(kName);
    rect_transform(root);
    root.add_component<Canvas>().set_sort_order(kSortOrder);
    auto& scaler = root.add_component<CanvasScaler>();
    scaler.set_scale_mode(ScaleMode::ScaleWithScreenSize);
    scaler.set_reference_resolution(kReference);
    scaler.set_match_width_or_height(0.5f);

    // The backdrop takes every touch that misses the button: nothing reaches the game.
    Object& backdrop = m_engine.create_object("Backdrop", &root);
    RectTransform& full = rect_transform(backdrop);
    // Anchors in opposite corners with a zero size delta stretch it over the whole parent.
    full.set_anchors({0, 0}, {1, 1});
    full.set_size_delta({0, 0});
    backdrop.add_component<Image>().set_color({0.04f, 0.05f, 0.08f, 1});

    const PanelTexts& texts = texts_for(m_engine);
    label(element(root, "Title", {0.5f, 0.72f}, {640, 80}), texts.title, 56);
    // Handles are kept just for the two texts that change after building.
    m_kind = Handle<Text>(label(element(root, "Kind", {0.5f, 0.63f}, {640, 60}), "", 36));
    m_status = Handle<Text>(label(element(root, "Status", {0.5f, 0.55f}, {640, 60}), "", 32));

    Object& close = element(root, "ButtonClose", {0.5f, 0.36f}, {280, 104});
    close.add_component<Image>().set_color({0.85f, 0.3f, 0.32f, 1});
    std::weak_ptr<std::function<void()>> on_close = m_on_close;
    close.add_component<Button>().on_click.add([on_close] {
        auto shared = on_close.lock();
        if (!shared || !*shared) return;
        // A copy: closing hides the panel, which lets go of the one it holds.
        std::function<void()> callback = *shared;
        callback();
    });
    Object& text = m_engine.create_object("Text", &close);
    RectTransform& fill = rect_transform(text);
    fill.set_anchors({0, 0}, {1, 1});
    fill.set_size_delta({0, 0});
    label(text, texts.close, 40);
    m_root = Handle<Object>(root);
}

void AdPanel::show(Kind kind, std::function<void()> on_close) {
    // A hidden panel is reused; building happens when there is no root object yet.
    if (!m_root) build();
    *m_on_close = std::move(on_close);
    m_shown = kind;
    const PanelTexts& texts = texts_for(m_engine);
    if (Text* text = m_kind.get())
        text->set_text(kind == Kind::Interstitial ? texts.interstitial : texts.rewarded_video);
    // Forgets the last ad's number, so a new countdown starting at that same number is still
    // written.
    m_seconds_left = -1;
    if (Text* status = m_status.get()) status->set_text("");
    m_root->set_active(true);
}

void AdPanel::set_seconds_left(long seconds) {
    // The text is formatted again only when the number changes.
    if (seconds == m_seconds_left) return;
    m_seconds_left = seconds;
    const PanelTexts& texts = texts_for(m_engine);
    char line[64];
    // A 64-bit number takes at most 20 characters and the words about 14 bytes, so 64 is enough. A
    // negative length, snprintf's error, becomes an empty line.
    const int length =
        std::snprintf(line, sizeof line,
                      m_shown == Kind::Interstitial ? texts.closes_in : texts.reward_in, seconds);
    if (Text* status = m_status.get())
        status->set_text(std::string(line, static_cast<std::size_t>(std::max(0, length))));
}

// Letting go of the callback also frees whatever it captured. Before the first show there is no
// root and this changes nothing visible.
void AdPanel::hide() {
    *m_on_close = nullptr;
    if (Object* root = m_root.get()) root->set_active(false);
}

// False before the first show, after hide() and once the root object is gone.
bool AdPanel::shown() const {
    const Object* root = m_root.get();
    return root && root->active_self();
}

} // namespace platform
