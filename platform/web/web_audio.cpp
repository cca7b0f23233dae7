#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <cstdio>

namespace {
platform::WebAudioOutput* g_output = nullptr; // the page has one output; the node calls it
}

extern "C" EMSCRIPTEN_KEEPALIVE const float* tapline_audio_pull(int frames, int rate) {
    return g_output ? g_output->pull(frames, rate) : nullptr;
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
        var from = _tapline_audio_pull(count, context.sampleRate) >> 2;
        if (!from) {
            for (var c = 0; c < out.numberOfChannels; ++c) out.getChannelData(c).fill(0);
            return;
        }
        var samples = HEAPF32; // read after the pull: memory may have grown in it
        for (var c = 0; c < out.numberOfChannels; ++c) {
            var data = out.getChannelData(c);
            for (var i = 0, at = from + c; i < count; ++i, at += channels) data[i] = samples[at];
        }
    };
    node.connect(context.destination);
    context.resume();
    tapline.audio = { context: context, node: node };
    return context.sampleRate;
});

EM_JS(double, tapline_audio_latency_ms, (), {
    var context = tapline.audio && tapline.audio.context;
    if (!context) return 0;
    return 1000 * ((context.baseLatency || 0) + (context.outputLatency || 0));
});

EM_JS(void, tapline_audio_set_running, (int running), {
    var context = tapline.audio && tapline.audio.context;
    if (context) running ? context.resume() : context.suspend();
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
    : m_engine(engine), m_mixer(engine.module<AudioMixer>()),
      m_available(tapline_audio_available() != 0),
      m_buffer(static_cast<std::size_t>(kBufferFrames * 4 * kChannels)) {
    m_mixer.set_clock(m_available ? AudioClock::Device : AudioClock::GameTime);
    if (!m_available) std::fprintf(stderr, "tapline: this browser has no Web Audio; no sound\n");
    g_output = this;
}

WebAudioOutput::~WebAudioOutput() {
    tapline_audio_close();
    g_output = nullptr;
}

void WebAudioOutput::start_from_gesture() {
    if (!m_available || m_started) return;
    m_started = true;
    const int rate = tapline_audio_open(kBufferFrames, kChannels);
    if (rate == 0) {
        m_available = false;
        m_mixer.set_clock(AudioClock::GameTime);
        return;
    }
    m_engine.trace("audio",
                   {{"driver", "webaudio"},
                    {"rate", rate},
                    {"buffer", kBufferFrames},
                    {"latencyMs", tapline_audio_latency_ms() + 1000.0 * kBufferFrames / rate}});
}

void WebAudioOutput::suspend() {
    if (m_started) tapline_audio_set_running(0);
}

void WebAudioOutput::resume() {
    if (m_started) tapline_audio_set_running(1);
}

const float* WebAudioOutput::pull(int frames, int rate) {
    const auto needed = static_cast<std::size_t>(frames) * kChannels;
    if (frames <= 0 || rate <= 0 || needed > m_buffer.size()) return nullptr;
    m_mixer.mix(m_buffer.data(), static_cast<std::size_t>(frames), kChannels, rate);
    return m_buffer.data();
}

} // namespace platform
