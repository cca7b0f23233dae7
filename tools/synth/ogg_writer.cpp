/*
 * Turns interleaved float audio into an Ogg Vorbis stream held in memory, and can store that
 * stream on disk. encode_ogg_vorbis() checks the input, then drives Encoder in a fixed order:
 * start() once, write() for each chunk of frames, one empty write() to end the stream, then
 * take(). Samples go through libvorbis analysis into packets, and libogg groups the packets into
 * pages that append() collects. write_ogg_vorbis() has the whole stream in memory before it
 * touches the disk.
 */
#include "ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace tapline::synth {

namespace {

constexpr int kSerial = 0x7a91; // fixed: reproducible files
constexpr std::size_t kChunkFrames = 1024;

// Owns the encoder's state for one file.
class Encoder {
public:
    // These two are set up here rather than in start(), so the destructor can clear them even when
    // start() was refused.
    Encoder() {
        vorbis_info_init(&m_info);
        vorbis_comment_init(&m_comment);
    }
    ~Encoder() {
        // The other three structures exist only once start() has accepted the settings. They are
        // cleared in reverse order of setup, with the info last because the analysis state refers
        // to it.
        if (m_started) {
            ogg_stream_clear(&m_stream);
            vorbis_block_clear(&m_block);
            vorbis_dsp_clear(&m_dsp);
        }
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }
    // A copy would free the same library memory twice, and m_dsp and m_block keep pointers to
    // their sibling members.
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    platform::Status start(int channels, int sample_rate, float quality) {
        if (vorbis_encode_init_vbr(&m_info, channels, sample_rate, quality) != 0)
            return platform::Error{"vorbis encoder refuses " + std::to_string(channels) +
                                   " channels at " + std::to_string(sample_rate) + " Hz, quality " +
                                   std::to_string(quality)};
        vorbis_comment_add_tag(&m_comment, "ENCODER", "tapline_assetgen");
        vorbis_analysis_init(&m_dsp, &m_info);
        vorbis_block_init(&m_dsp, &m_block);
        ogg_stream_init(&m_stream, kSerial);
        m_started = true;

        ogg_packet header, comment, codebooks;
        // The three header packets must enter the stream in this order, before any audio.
        vorbis_analysis_headerout(&m_dsp, &m_comment, &header, &comment, &codebooks);
        ogg_stream_packetin(&m_stream, &header);
        ogg_stream_packetin(&m_stream, &comment);
        ogg_stream_packetin(&m_stream, &codebooks);
        // The audio starts on a page of its own, as decoders expect.
        ogg_page page;
        // flush() forces out a page that is not yet full, where pageout() would hold the headers
        // back to share a page with audio.
        while (ogg_stream_flush(&m_stream, &page))
            append(page);
        return platform::Ok{};
    }

    // `frames` interleaved frames; none marks the end of the stream.
    void write(const float* samples, std::size_t frames, int channels) {
        if (frames > 0) {
            // libvorbis takes one array per channel, so the samples are de-interleaved: in stereo,
            // frame 3 of channel 1 comes from samples[3 * 2 + 1], index 7.
            float** buffer = vorbis_analysis_buffer(&m_dsp, static_cast<int>(frames));
            for (std::size_t f = 0; f < frames; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = samples[f * static_cast<std::size_t>(channels) +
                                           static_cast<std::size_t>(c)];
        }
        vorbis_analysis_wrote(&m_dsp, static_cast<int>(frames));
        drain();
    }

    // Empties the encoder, so it belongs after the closing write().
    std::string take() { return std::move(m_bytes); }

private:
    void append(const ogg_page& page) {
        // The page points into the stream's own storage, which later libogg calls reuse, so both
        // parts are copied at once.
        m_bytes.append(reinterpret_cast<const char*>(page.header),
                       static_cast<std::size_t>(page.header_len));
        m_bytes.append(reinterpret_cast<const char*>(page.body),
                       static_cast<std::size_t>(page.body_len));
    }

    // Encodes what analysis has buffered; after the last packet pageout() also gives the
    // final, end-of-stream page.
    void drain() {
        // Samples too few for a block stay buffered until a later write() completes it.
        while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
            // No packet is asked for here because the bitrate manager hands them out below.
            vorbis_analysis(&m_block, nullptr);
            vorbis_bitrate_addblock(&m_block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&m_dsp, &packet)) {
                ogg_stream_packetin(&m_stream, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&m_stream, &page))
                    append(page);
            }
        }
    }

    vorbis_info m_info;
    vorbis_comment m_comment;
    vorbis_dsp_state m_dsp;
    vorbis_block m_block;
    ogg_stream_state m_stream;
    bool m_started = false;
    std::string m_bytes;
};

} // namespace

platform::Result<std::string> encode_ogg_vorbis(const Buffer& audio, float quality,
                                                const std::function<void(float)>& progress) {
    if (audio.channels < 1 || audio.channels > 8)
        return platform::Error{"cannot encode " + std::to_string(audio.channels) + " channels"};
    if (audio.frames() == 0) return platform::Error{"cannot encode an empty sound"};
    Encoder encoder;
    if (auto started = encoder.start(audio.channels, audio.sample_rate, quality); !started)
        return started.error();
    const float* samples = audio.samples.data();
    // Frames in one second, at least 1 so that the threshold below always advances.
    const auto told = static_cast<std::size_t>(std::max(audio.sample_rate, 1));
    // Progress is checked only at chunk ends. At 44100 Hz the first report comes after 44 chunks
    // (45056 frames) and the second after 87 (89088, past 88200). A sound shorter than a second
    // reports nothing, and a final 1.0 is not guaranteed.
    for (std::size_t done = 0, next = told; done < audio.frames();) {
        const std::size_t n = std::min(kChunkFrames, audio.frames() - done);
        encoder.write(samples + done * static_cast<std::size_t>(audio.channels), n, audio.channels);
        done += n;
        if (progress && done >= next) {
            progress(static_cast<float>(done) / static_cast<float>(audio.frames()));
            next += told;
        }
    }
    // Without this the samples still held by analysis would be lost and the stream would have no
    // end page.
    encoder.write(nullptr, 0, audio.channels);
    return encoder.take();
}

platform::Status write_ogg_vorbis(const std::filesystem::path& file, const Buffer& audio,
                                  float quality) {
    auto bytes = encode_ogg_vorbis(audio, quality);
    if (!bytes) return platform::make_error(file.string(), bytes.error().message);
    std::filesystem::path part = file;
    // Appends to the full name, so "a.ogg" becomes "a.ogg.part" in the same folder and the rename
    // need not cross file systems.
    part += ".part";
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out)
            return platform::make_error(part.string(),
                                        std::string("cannot create: ") + std::strerror(errno));
        out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
        // Flushing brings out errors of buffered data, such as a full disk, while the old file is
        // still untouched.
        if (!out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            return platform::make_error(part.string(), "write failed");
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return platform::make_error(file.string(), "cannot replace: " + ec.message());
    }
    return platform::Ok{};
}

} // namespace tapline::synth
