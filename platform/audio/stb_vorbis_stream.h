#pragma once
// Ogg Vorbis decoding through stb_vorbis, for the browser build, where libvorbis is not
// available: the browser's OggStream is this (ogg_stream_stb.cpp). The same interface and the
// same samples as the libvorbis stream (tests hold one against the other); chained files are
// refused, since stb_vorbis would stop at the end of their first link. Safe on any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

struct stb_vorbis;

namespace platform {

class StbVorbisStream {
public:
    // The bytes must outlive the stream.
    static Result<std::unique_ptr<StbVorbisStream>> open(std::string_view bytes,
                                                         const std::string& where);
    ~StbVorbisStream();
    StbVorbisStream(const StbVorbisStream&) = delete;
    StbVorbisStream& operator=(const StbVorbisStream&) = delete;

    int channels() const { return m_channels; }
    int sample_rate() const { return m_sample_rate; }
    std::uint64_t frame_count() const { return m_frame_count; }
    std::uint64_t position() const { return m_position; }

    // Up to `frames` frames from the position on into `out`, interleaved; fewer only at the
    // end, 0 there.
    Result<std::size_t> read(float* out, std::size_t frames);
    // Moves to `frame` (at most frame_count()).
    Status seek(std::uint64_t frame);

private:
    StbVorbisStream() = default;

    stb_vorbis* m_vorbis = nullptr;
    std::string m_where;
    int m_channels = 0;
    int m_sample_rate = 0;
    std::uint64_t m_frame_count = 0;
    std::uint64_t m_position = 0;
};

} // namespace platform
