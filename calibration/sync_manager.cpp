#include "calibration/sync_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/scene_control_manager.h"
#include "audio/sound_manager.h"
#include "calibration/scene_sync_rhythm.h"
#include "player/player_data_manager.h"
#include "services/app_event_manager.h"

namespace {

constexpr const char* kMetronome = "metronome";
constexpr const char* kSyncTrigger = "Sync";
// The extra second the fade holds the screen covered on the way out.
constexpr float kLeaveWait = 1.0f;

} // namespace

std::string SyncManager::FormatDelay(float value) {
    // Hundredths, rounded half away from zero on the value as stored.
    const long long hundredths = std::llround(static_cast<double>(value) * 100.0);
    const unsigned long long magnitude = static_cast<unsigned long long>(std::llabs(hundredths));
    std::string whole = std::to_string(magnitude / 100);
    for (std::size_t at = whole.size(); at > 3; at -= 3)
        whole.insert(at - 3, 1, ',');
    const unsigned long long cents = magnitude % 100;
    return std::string(hundredths < 0 ? "-" : "") + whole + "." + (cents < 10 ? "0" : "") +
           std::to_string(cents);
}

void SyncManager::start() {
    soundDelay = PlayerDataManager::Instance().GetSoundDelay();
    if (platform::Slider* slider = delayControlSlider.get())
        slider->set_value(soundDelay, platform::Notify::No);
    SetSoundDelay(soundDelay);
    start_sequence(CheckSync());
}

void SyncManager::SetSoundDelay(float value) {
    soundDelay = value;
    if (platform::Text* text = currentDelayText.get()) text->set_text(FormatDelay(soundDelay));
}

void SyncManager::ChangeSoundDelay(float deltaDelay) {
    soundDelay += deltaDelay;
    if (platform::Slider* slider = delayControlSlider.get()) {
        soundDelay = std::min(std::max(soundDelay, slider->min_value()), slider->max_value());
        slider->set_value(soundDelay, platform::Notify::No);
    }
    if (platform::Text* text = currentDelayText.get()) text->set_text(FormatDelay(soundDelay));
}

void SyncManager::SyncComplete() {
    AppEventManager::Instance().SendAppEventInitialLaunchFunnel(
        AppEventManager::InitialLaunchFunnelSteps::_05SyncRhythmComplete);
    PlayerDataManager& player = PlayerDataManager::Instance();
    player.SetSoundDelay(soundDelay);
    player.SaveUserData();
    SceneControlManager::Instance().LoadSceneAsync(SceneSyncRhythm::nextScene,
                                                   LoadingType::Fade_Default, kLeaveWait);
}

platform::Sequence SyncManager::CheckSync() {
    float clock = 0;
    int clicks = 0;
    int pulses = 0;
    soundDelay = PlayerDataManager::Instance().GetSoundDelay();
    co_await platform::NextFrame();
    while (true) {
        clock += engine().time().delta_time();
        // One click and one pulse a frame at most: after a long frame they catch up one by one.
        if (clock >= static_cast<float>(clicks) * beatPeriod) {
            SoundManager::Instance().PlaySFX(kMetronome);
            ++clicks;
        }
        // The delay current at this moment, so a moved slider shifts the next pulse at once.
        if (clock >= soundDelay + static_cast<float>(pulses) * beatPeriod) {
            if (platform::Animator* animator = syncAnimator.get())
                animator->set_trigger(kSyncTrigger);
            ++pulses;
        }
        co_await platform::NextFrame();
    }
}
