/*
 * Passes clicks on to PopupManager, which decides what closes; the image is looked up once in
 * awake, and without one a colour change is skipped.
 */
#include "popups/back_blocking.h"

#include "popups/popup.h"
#include "popups/popup_manager.h"

void BackBlocking::awake() {
    MonoSingleton<BackBlocking>::awake();
    image = get_component<platform::Image>();
}

void BackBlocking::SetBackBlock(const Popup& popup) {
    if (platform::Image* block = image.get()) block->set_color(popup.colorBackBlock);
}

void BackBlocking::OnClickBackBlock() {
    PopupManager::Instance().CloseByBackBlock();
}

void BackBlocking::on_pointer_click(const platform::PointerEvent&) {
    OnClickBackBlock();
}
