#pragma once
// A sound emitter on a scene object: one main clip with a loop flag and a volume, plus any
// number of one-shots layered over it.
//
// Main clip states: Stopped (with or without a clip), Playing, Paused.
//   play()    any state -> Playing, from the start (whatever the main clip played is replaced)
//   pause()   Playing -> Paused, keeping the position
//   resume()  Paused -> Playing from that position; nothing in any other state
//   stop()    -> Stopped; also silences the one-shots
// A clip that does not loop and reaches its end goes to Stopped and stays on the source.
// One-shots are fire-and-forget: each plays once to its end, alongside the others and the main
// clip, and only stop() or deactivation cuts them short.
//
// A source sounds only while its component is active and enabled: play(), resume() and
// play_one_shot() do nothing otherwise, and deactivation stops it. The playback state itself
// lives in the engine's AudioMixer, which advances it with game time and hands each change to
// whatever makes the sound (see audio_mixer.h). Main thread only.

#include <cstddef>
#include <memory>

#include "platform/audio/audio_mixer.h"
#include "platform/object.h"

namespace platform {

class AudioSource : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    // Setting or clearing the clip stops the main clip (one-shots go on).
    void set_clip(std::shared_ptr<const AudioClip> clip);
    void clear_clip();
    std::shared_ptr<const AudioClip> clip() const;
    void set_loop(Loop loop);
    Loop loop() const;
    // 0 (silent) to 1 (as recorded); scales the one-shots too.
    void set_volume(float volume);
    float volume() const;

    void play();
    void pause();
    void resume();
    void stop();
    // Fires `clip` once at `volume` (0 to 1) on top of whatever sounds; nothing for no clip.
    void play_one_shot(std::shared_ptr<const AudioClip> clip, float volume = 1.0f);

    PlaybackState state() const;
    // False when paused, stopped, or after a clip that does not loop has reached its end.
    bool is_playing() const { return state() == PlaybackState::Playing; }
    bool is_paused() const { return state() == PlaybackState::Paused; }
    // Position of the main clip in seconds; 0 when stopped.
    double time() const;
    // One-shots still sounding.
    std::size_t one_shot_count() const;

protected:
    void on_disable() override;

private:
    // The source's channel in the mixer, opened on first use (builders set clips before the
    // component wakes).
    AudioMixer& mixer();
    const AudioMixer::Channel* state_now() const;

    AudioMixer* m_mixer = nullptr;
    AudioMixer::ChannelId m_channel = 0;
};

} // namespace platform
