#pragma once
// The transition animations: one player per transition type, each on its own object, which is
// inactive while no transition runs. "LoadingStart" covers the screen, "LoadingEnd" uncovers it.

#include <memory>
#include <vector>

#include "app/scene_type.h"
#include "platform/device.h"
#include "platform/motion/animator.h"
#include "platform/sequence.h"
#include "platform/ui/graphics.h"

class SceneLoading : public platform::Component {
public:
    std::vector<platform::Handle<platform::Animator>> loadingAnimation;

    platform::Sequence LoadingStart(LoadingType type);
    platform::Sequence LoadingEnd(LoadingType type);

private:
    platform::Animator* Player(LoadingType type) const;
};

// The dissolve transition shows a capture of the old screen while it covers; its own animation
// calls these at the start of its cover phase and after its uncover phase. Its image draws
// nothing until the capture is on it, so that the capture is of the old screen, not the cover.
class SceneLoading_Dissolve : public platform::Component {
public:
    std::shared_ptr<platform::Texture> loadingTexture;
    platform::Handle<platform::Image> image;

    void SetImageByScreenShot();
    void EndLoading();
    platform::Sequence RecordFrame();

protected:
    // Its object is put away in the frame its uncover phase ends, before that phase's last
    // event can fire: the capture goes with it.
    void on_disable() override { EndLoading(); }
};
