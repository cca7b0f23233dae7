#pragma once
// A label showing a jewel number. The counter of the currency layer is counted up by the
// flying jewels; other labels may follow every change of the balance at once.

#include "platform/object.h"
#include "platform/ui/graphics.h"
#include "player/player_data_manager.h"

class JewelText : public platform::Component {
public:
    platform::Handle<platform::Text> textJewel; // the label on the same object
    // Follow every jewel change at once instead of waiting for the flying jewels.
    bool isAutoJewelText = false;

    void SetJewelText(int jewel);
    // The number the label shows; 0 for a label that holds no number.
    int GetJewelTextInt() const;

protected:
    void awake() override;
    void start() override;
    void on_destroy() override;

private:
    PlayerDataManager::JewelChangeEvent::Subscription jewelChange;
};
