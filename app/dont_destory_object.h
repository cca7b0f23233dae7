#pragma once

#include "platform/object.h"

// Keeps its object (and so the managers under it) alive across scene loads.
class DontDestoryObject : public platform::Component {
protected:
    void start() override { object().keep_across_loads(); }
};
