#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <cstdio>

namespace {
platform::WebAudioOutput* g_output = nullptr; // the page has one output; the node calls it
}

extern "C" EMSCRIPTEN_KEEPALIVE const float* tapline_audio_pull(int frames) {
    return g_output ? g_output->pull(frames) : nullptr;
}

namespace platform {

namespace {

// clang-format off
EM_JS(int, tapline_audio_available, (), {
    return (window.AudioContext || window.webkitAudioContext) ? 1 : 0;
});

// Answers the sample rate, or 0 when the context could not be made.
EM_JS(int, tapline_audio_open, (int frames, int channels), {
    var Context = window.AudioContext || window.webkitAudioContext;
    var context;
    try {
        context = new Context({ latencyHint: "interactive" });
    } catch (error) {
        console.warn("tapline: no sound: " + error);
        return 0;
    }
    var node = context.createScriptProcessor(frames, 0, channels);
    node.onaudioprocess = function (event) {
        var out = event.outputBuffer;
        var count = out.length;
        var from = _tapline_audio_pull(count) >> 2;
        for (var c = 0; c < out.numberOfChannels; ++c) {
            var data = out.getChannelData(c);
            if (!from) {
                data.fill(0);
                continue;
            }
            var samples = HEAPF32; // taken after the pull: memory may have grown in it
            for (var i = 0, at = from + c; i < count; ++i, at += channels) data[i] = samples[at];
        }
    };
    node.connect(context.destination);
    context.resume();
    tapline.audio = { context: context, node: node };
    return context.sampleRate;
});

// Seconds from handing the node a buffer to hearing it, besides the buffer itself.
EM_JS(double, tapline_audio_device_latency, (), {
    var context = tapline.audio && tapline.audio.context;
    return context ? (context.baseLatency || 0) + (context.outputLatency || 0) : 0;
});

EM_JS(void, tapline_audio_set_running, (int running), {
    var audio = tapline.audio;
    if (!audio) return;
    audio.held = !running;
    running ? audio.context.resume() : audio.context.suspend();
});

// Browsers resume a context only within a gesture that lets the page start sound (the end of a
// touch, a click, a key): every gesture tries, until it runs.
EM_JS(void, tapline_audio_wake, (), {
    var audio = tapline.audio;
    if (audio && !audio.held && audio.context.state === "suspended") audio.context.resume();
});

EM_JS(void, tapline_audio_close, (), {
    var audio = tapline.audio;
    if (!audio) return;
    audio.node.onaudioprocess = null;
    audio.node.disconnect();
    audio.context.close();
    tapline.audio = null;
});
// clang-format on

} // namespace

WebAudioOutput::WebAudioOutput(Engine& engine)
    : m_engine(engine), m_available(tapline_audio_available() != 0) {
    if (!m_available) std::fprintf(stderr, "tapline: this browser has no Web Audio; no sound\n");
    g_output = this;
}

WebAudioOutput::~WebAudioOutput() {
    tapline_audio_close();
    if (m_output) m_output->stop();
    g_output = nullptr;
}

void WebAudioOutput::start_from_gesture() {
    if (!m_available) return;
    if (m_tried) {
        tapline_audio_wake();
        return;
    }
    m_tried = true;
    const int rate = tapline_audio_open(kBufferFrames, kChannels);
    if (rate == 0) {
        m_engine.trace("audio", {{"driver", "none"}, {"rate", 0}, {"buffer", 0}, {"latencyMs", 0}});
        return;
    }
    AudioDeviceInfo device;
    device.driver = "webaudio";
    device.rate = rate;
    device.channels = kChannels;
    device.buffer_frames = kBufferFrames;
    device.device_latency =
        tapline_audio_device_latency() + static_cast<double>(kBufferFrames) / rate;
    m_buffer.assign(static_cast<std::size_t>(kBufferFrames) * 4 * kChannels, 0.0f);
    m_output = std::make_unique<AudioOutput>(m_engine, device);
    m_output->start();
}

void WebAudioOutput::suspend() {
    if (m_output) tapline_audio_set_running(0);
}

void WebAudioOutput::resume() {
    if (m_output) tapline_audio_set_running(1);
}

void WebAudioOutput::publish_step(double game_time, double due_wall_time) {
    if (m_output) m_output->publish_step(game_time, due_wall_time);
}

const float* WebAudioOutput::pull(int frames) {
    const auto needed = static_cast<std::size_t>(frames) * kChannels;
    if (!m_output || frames <= 0 || needed > m_buffer.size()) return nullptr;
    m_output->render(m_buffer.data(), static_cast<std::size_t>(frames), audio_wall_now());
    return m_buffer.data();
}

} // namespace platform
