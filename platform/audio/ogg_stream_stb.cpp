// OggStream in the browser: stb_vorbis in place of libvorbis (see stb_vorbis_stream.h).

#include "ogg_decoder.h"

#include "platform/audio/stb_vorbis_stream.h"

namespace platform {

struct OggStream::State {
    std::unique_ptr<StbVorbisStream> stb;
};

OggStream::OggStream(std::unique_ptr<State> state) : m_state(std::move(state)) {}

// Defined here because destroying m_state needs the complete State; that in turn closes the
// stb_vorbis decoder through its owner.
OggStream::~OggStream() = default;

Result<std::unique_ptr<OggStream>> OggStream::open(std::string_view bytes,
                                                   const std::string& where) {
    auto stb = StbVorbisStream::open(bytes, where);
    if (!stb) return stb.error();
    auto state = std::make_unique<State>();
    state->stb = std::move(*stb);
    std::unique_ptr<OggStream> stream(new OggStream(std::move(state)));
    stream->m_channels = stream->m_state->stb->channels();
    stream->m_sample_rate = stream->m_state->stb->sample_rate();
    // These three are copied once at open, so describing the stream never has to go back to the
    // decoder.
    stream->m_frame_count = stream->m_state->stb->frame_count();
    return stream;
}

Result<std::size_t> OggStream::read(float* out, std::size_t frames) {
    auto got = m_state->stb->read(out, frames);
    if (got) m_position = m_state->stb->position();
    return got;
}

Status OggStream::seek(std::uint64_t frame) {
    auto done = m_state->stb->seek(frame);
    // Takes the position from the decoder instead of `frame`, because the decoder clamps: in a
    // clip of 1000 frames, seek(5000) leaves m_position at 1000.
    if (done) m_position = m_state->stb->position();
    return done;
}

} // namespace platform
