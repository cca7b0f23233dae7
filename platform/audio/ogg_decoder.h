#pragma once
// Ogg Vorbis files as clips. A file is checked page by page when it is loaded, so one cut short
// or damaged gives an error instead of a clip that silently ends early. Errors name the file
// and the reason ("not found", "not an Ogg file", "truncated", ...). Safe to call on any thread.
//
// Short sounds are decoded whole when loaded; longer ones (music) stay encoded and are decoded
// piece by piece as they play, through an OggStream.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/audio_clip.h"
#include "platform/result.h"

namespace platform {

using ClipResult = Result<std::shared_ptr<const AudioClip>>;

// Longest sound accepted, so a damaged length field cannot ask for unbounded work.
inline constexpr double kMaxClipSeconds = 60.0 * 60.0;
// Sounds up to this long are decoded when loaded; longer ones are kept encoded.
inline constexpr double kDecodeWholeSeconds = 10.0;

// Decoded or encoded by length (see above).
ClipResult load_ogg_file(const std::filesystem::path& file, std::string clip_name);
ClipResult load_ogg_memory(std::string bytes, std::string clip_name, const std::string& where);

// Always decoded whole.
ClipResult decode_ogg_file(const std::filesystem::path& file, std::string clip_name);
// The bytes of an Ogg Vorbis file; `where` names them in errors.
ClipResult decode_ogg_memory(std::string_view bytes, std::string clip_name,
                             const std::string& where);

// Sample-exact decoding of an Ogg Vorbis stream held in memory, a piece at a time. The bytes
// must outlive the stream. Opening, seeking and reading allocate (inside libvorbis): keep a
// stream off the audio device's thread.
class OggStream {
public:
    static Result<std::unique_ptr<OggStream>> open(std::string_view bytes,
                                                   const std::string& where);
    ~OggStream();
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    int channels() const { return m_channels; }
    int sample_rate() const { return m_sample_rate; }
    std::uint64_t frame_count() const { return m_frame_count; }
    // The next frame read() gives.
    std::uint64_t position() const { return m_position; }

    // Decodes up to `frames` frames from the position on into `out`, interleaved; fewer only at
    // the end of the stream, 0 there.
    Result<std::size_t> read(float* out, std::size_t frames);
    // Moves to `frame` (at most frame_count()).
    Status seek(std::uint64_t frame);

private:
    struct State;
    explicit OggStream(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
    int m_channels = 0;
    int m_sample_rate = 0;
    std::uint64_t m_frame_count = 0;
    std::uint64_t m_position = 0;
};

} // namespace platform
