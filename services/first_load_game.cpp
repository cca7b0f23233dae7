#include "services/first_load_game.h"

#include "platform/engine.h"
#include "platform/motion/tween.h"
#include "services/global_setting.h"

void FirstLoadGame::awake() {
    if (engine().find_objects_with_tag(kTag).size() >= 2) object().destroy();
}

void FirstLoadGame::start() {
    if (object().destroy_pending()) return;
    GlobalSetting::LoadConfigData();
    engine().set_target_frame_rate(GlobalSetting::FPS);
    platform::Tweener::of(engine()).initialize();
}
