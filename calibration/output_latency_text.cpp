/*
 * Polls the mixer's output latency on every update and rewrites the label only when the
 * whole-millisecond figure differs from the one last shown.
 */
#include "calibration/output_latency_text.h"

#include <cmath>
#include <string>

#include "localisation/localizing_string_manager.h"
#include "platform/audio/audio_mixer.h"
#include "platform/engine.h"

void OutputLatencyText::update() {
    platform::Text* text = label.get();
    if (!text) return;
    const std::optional<double> latency = engine().module<platform::AudioMixer>().output_latency();
    const long ms = latency ? std::lround(*latency * 1000.0) : -1;
    // The empty m_shown differs even from -1, so the first update with a label writes.
    if (m_shown == ms) return;
    m_shown = ms;
    LocalizingStringManager& strings = LocalizingStringManager::Instance();
    if (ms < 0)
        strings.SetLangValue(*text, kNoDeviceKey, false);
    else
        strings.SetLangValueParam(*text, kLatencyKey, std::to_string(ms), false);
}
