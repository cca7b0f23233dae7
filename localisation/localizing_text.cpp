/*
 * Puts language-dependent text on labels, looked up by key or chosen from the title's own pair;
 * without a Text component both do nothing.
 */
#include "localisation/localizing_text.h"

#include "localisation/localizing_string_manager.h"
#include "platform/engine.h"

void LocalizingText::Localizing() {
    if (platform::Text* label = localizingText.get())
        LocalizingStringManager::Instance().SetLangValue(*label, key, isFontChange);
}

void TitleText::start() {
    if (auto* label = get_component<platform::Text>())
        label->set_text(engine().device().language() == "ko" ? textKO : textEN);
}
