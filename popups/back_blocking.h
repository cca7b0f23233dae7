#pragma once

#include "app/mono_singleton.h"
#include "platform/ui/graphics.h"
#include "platform/ui/pointer.h"

class Popup;

// The full-screen block beneath the top popup: takes its colour, and a tap on it closes the
// top popup if that popup allows it.
class BackBlocking : public MonoSingleton<BackBlocking>, public platform::PointerClickHandler {
public:
    platform::Handle<platform::Image> image;

    void SetBackBlock(const Popup& popup);
    void OnClickBackBlock();
    void on_pointer_click(const platform::PointerEvent& event) override;

protected:
    void awake() override;
};
