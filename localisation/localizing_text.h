#pragma once

#include <string>

#include "platform/ui/graphics.h"

// A label that sets its own text from its key on its first frame.
class LocalizingText : public platform::Component {
public:
    platform::Handle<platform::Text> localizingText;
    std::string key;
    bool isFontChange = false;

    void Localizing();

protected:
    void awake() override { localizingText = get_component<platform::Text>(); }
    void start() override { Localizing(); }
};

// The title's label: its own pair of texts, chosen by the device language.
class TitleText : public platform::Component {
public:
    std::string textKO;
    std::string textEN;

protected:
    void start() override;
};
