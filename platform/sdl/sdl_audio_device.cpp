/*
 * Connects the engine's sound to SDL, whose own thread pulls samples through callback() while the
 * main thread calls step(). The constructor opens the device or, when there is none and a
 * recording is wanted, sets up a paced output to make it. step() publishes each game step to the
 * output, watches for a stopped device and schedules attempts to open another. close_device() ends
 * whatever feeds from the output before the output itself goes.
 */
#include "platform/sdl/sdl_audio_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>

namespace platform {

namespace {

// SDL's drivers that keep no time of their own: a recording made through them would not keep
// the wall clock's.
bool keeps_no_time(const std::string& driver) {
    return driver == "dummy" || driver == "disk";
}

extern "C" void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes a dozen lines to stderr when it finds no sound card; the game says it in one.
void quiet_alsa() {
    static bool done = false;
    if (done) return;
    done = true;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    // Looked up at run time, so the program need not link to ALSA; if the library or the function
    // is missing, its messages simply stay on.
    void* library = dlopen("libasound.so.2", RTLD_LAZY);
    if (!library) return;
    auto set_handler =
        reinterpret_cast<int (*)(Handler)>(dlsym(library, "snd_lib_error_set_handler"));
    if (set_handler) set_handler(&ignore_alsa_error);
}

} // namespace

SdlAudioDevice::SdlAudioDevice(Engine& engine, Options options)
    : m_engine(engine), m_options(std::move(options)) {
    const std::string record_note =
        m_options.record ? "; sound goes to " + m_options.record->string() + " only" : "";
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "tapline: no sound: SDL audio does not start (%s)%s\n", SDL_GetError(),
                     record_note.c_str());
    } else {
        // Remembered so that the destructor quits the subsystem only if it was started here.
        m_subsystem = true;
        const char* driver = SDL_GetCurrentAudioDriver();
        m_driver = driver ? driver : "";
        if (m_driver == "alsa") quiet_alsa();
        if (keeps_no_time(m_driver) && m_options.record) {
            // The recording stands in for the device, below.
        } else if (m_driver == "dummy") {
            std::fprintf(stderr, "tapline: no sound: SDL's dummy audio driver plays nothing\n");
        } else if (auto why = open_device()) {
            std::fprintf(stderr,
                         "tapline: no audio device (%s); the game goes on without sound%s\n",
                         why->c_str(), record_note.c_str());
            // Only a failed open sets a retry. If SDL audio did not start, or the dummy driver is
            // in use, m_retry_at stays negative and step() does not try.
            m_retry_at = audio_wall_now() + m_options.retry_seconds;
        }
    }
    if (!m_output && !m_options.record)
        engine.trace("audio", {{"driver", "none"}, {"rate", 0}, {"buffer", 0}, {"latencyMs", 0}});
    if (m_output || !m_options.record) return;
    // Nothing to hear: the recording keeps the wall clock's time by itself.
    m_recording = true;
    m_output = std::make_unique<AudioOutput>(
        engine, PacedAudioDevice::describe(m_options.rate,
                                           static_cast<std::size_t>(m_options.buffer_frames)));
    // The file is attached before the output starts. If that fails, the output is dropped and no
    // paced device is made.
    if (auto recording = m_output->record_to(*m_options.record); !recording) {
        std::fprintf(stderr, "tapline: %s\n", recording.error().message.c_str());
        m_output.reset();
        return;
    }
    m_output->start();
    m_paced = std::make_unique<PacedAudioDevice>(*m_output);
    m_paced->start();
}

SdlAudioDevice::~SdlAudioDevice() {
    close_device();
    if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::optional<std::string> SdlAudioDevice::open_device() {
    SDL_AudioSpec want{};
    want.freq = m_options.rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(m_options.buffer_frames);
    want.callback = &SdlAudioDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Float stereo always (SDL converts if the device differs); its own rate and buffer size
    // are taken as they are.
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device == 0) return std::string(SDL_GetError());
    AudioDeviceInfo info;
    info.driver = m_driver;
    info.rate = have.freq;
    info.channels = 2;
    info.buffer_frames = have.samples;
    // One buffer's length in seconds: 512 frames at 48000 Hz are about 0.0107.
    info.device_latency = static_cast<double>(have.samples) / have.freq;
    auto output = std::make_unique<AudioOutput>(m_engine, info);
    if (m_options.record && !m_recording) {
        // Set before the attempt and not cleared afterwards, so a device opened later does not
        // start the recording over, even if this attempt fails.
        m_recording = true;
        if (auto recording = output->record_to(*m_options.record); !recording)
            std::fprintf(stderr, "tapline: %s\n", recording.error().message.c_str());
    }
    output->start();
    m_output = std::move(output);
    m_device = device;
    // SDL opens a device paused. It is released only now because callback() uses m_output without
    // a check, so the output must already be started and in place.
    SDL_PauseAudioDevice(m_device, 0);
    return std::nullopt;
}

void SdlAudioDevice::close_device() {
    // The paced device works on *m_output, so it stops first.
    if (m_paced) m_paced->stop();
    m_paced.reset();
    // Closing waits for the device's thread: nothing renders after it.
    if (m_device != 0) SDL_CloseAudioDevice(m_device);
    m_device = 0;
    if (!m_output) return;
    m_output->stop();
    // The figures are read after the output has stopped and before it is destroyed.
    m_engine.trace("audio_stats", m_output->stats_json());
    m_output.reset();
}

void SdlAudioDevice::callback(void* self, std::uint8_t* stream, int bytes) {
    auto& device = *static_cast<SdlAudioDevice*>(self);
    // A frame is two floats, 8 bytes: a request for 4096 bytes is 512 frames.
    const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
    device.m_output->render(reinterpret_cast<float*>(stream), frames, audio_wall_now());
}

void SdlAudioDevice::step(double game_time, double due_wall_time) {
    // Published before the device check, so a step that finds the device stopped still reaches the
    // old output.
    if (m_output) m_output->publish_step(game_time, due_wall_time);
    const double now = audio_wall_now();
    if (m_device != 0 && now >= m_next_check) {
        // The status is asked for at most four times a second, not on every step.
        m_next_check = now + 0.25;
        if (SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED) {
            std::fprintf(stderr, "tapline: the audio device stopped; the game goes on silently and "
                                 "tries the default device again\n");
            close_device();
            m_retry_at = now + m_options.retry_seconds;
        }
    }
    if (m_retry_at >= 0 && now >= m_retry_at) {
        // open_device() answers a text on failure, which counts as true here: with now at 100 and
        // 3 seconds between attempts, the next comes at 103. Success gives -1, which ends the
        // attempts until a device stops again.
        m_retry_at = open_device() ? now + m_options.retry_seconds : -1;
    }
}

} // namespace platform
