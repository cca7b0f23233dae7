/*
 * Turns Ogg Vorbis bytes into a clip holding either decoded samples or the encoded bytes. The file
 * functions read everything into memory and pass it to their memory counterparts, which both check
 * it through open_checked() first. From there the decode functions always go on to decode_all(),
 * while the load functions choose by duration.
 */
#include "ogg_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/audio/ogg_pages.h"

namespace platform {

namespace {

// The file's bytes, or why they cannot be read.
Result<std::string> read_file(const std::filesystem::path& file) {
    const std::string where = file.string();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return make_error(where, "not found");
    if (std::filesystem::is_directory(file, ec))
        return make_error(where, "is a folder, not a file");
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return make_error(where, std::string("cannot open: ") + std::strerror(errno));
    // The file was opened at its end, so tellg() is its size; it gives -1 on failure, which the
    // clamp keeps from becoming a huge allocation.
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return make_error(where, "read failed");
    return bytes;
}

// Checks what every loaded clip must be, then opens it.
Result<std::unique_ptr<OggStream>> open_checked(std::string_view bytes, const std::string& where) {
    if (bytes.size() < 4 || bytes.substr(0, 4) != "OggS")
        return make_error(where, "not an Ogg file");
    if (auto pages = check_ogg_pages(bytes, where); !pages) return pages.error();
    auto stream = OggStream::open(bytes, where);
    if (!stream) return stream.error();
    if ((*stream)->frame_count() == 0) return make_error(where, "contains no audio");
    return stream;
}

} // namespace

namespace {

ClipResult decode_all(OggStream& ogg, std::string clip_name, const std::string& where) {
    const auto channels = static_cast<std::size_t>(ogg.channels());
    std::vector<float> samples(static_cast<std::size_t>(ogg.frame_count()) * channels);
    std::size_t frames = 0;
    while (true) {
        // Keeps room for at least one more frame, since a read of zero frames would look like the
        // end of the stream. With 1000 stereo frames announced, the 2000 floats fill up, grow to
        // 10192, the next read gives 0 and the resize below cuts back to 2000.
        if (frames * channels == samples.size()) samples.resize(samples.size() + 4096 * channels);
        auto got = ogg.read(samples.data() + frames * channels, samples.size() / channels - frames);
        if (!got) return got.error();
        if (*got == 0) break;
        frames += *got;
    }
    samples.resize(frames * channels);
    if (samples.empty()) return make_error(where, "contains no audio");
    return AudioClip::make(std::move(clip_name), ogg.channels(), ogg.sample_rate(),
                           std::move(samples));
}

} // namespace

ClipResult decode_ogg_memory(std::string_view bytes, std::string clip_name,
                             const std::string& where) {
    auto stream = open_checked(bytes, where);
    if (!stream) return stream.error();
    return decode_all(**stream, std::move(clip_name), where);
}

ClipResult decode_ogg_file(const std::filesystem::path& file, std::string clip_name) {
    auto bytes = read_file(file);
    if (!bytes) return bytes.error();
    return decode_ogg_memory(*bytes, std::move(clip_name), file.string());
}

ClipResult load_ogg_memory(std::string bytes, std::string clip_name, const std::string& where) {
    // The stream only views the bytes, so they move to their final shared place before it opens. A
    // long clip then takes over this same block without a copy; for a short one it is freed on
    // return.
    auto encoded = std::make_shared<const std::string>(std::move(bytes));
    auto stream = open_checked(*encoded, where);
    if (!stream) return stream.error();
    OggStream& ogg = **stream;
    const double seconds =
        static_cast<double>(ogg.frame_count()) / static_cast<double>(ogg.sample_rate());
    // The limit itself counts as short: 441000 frames at 44100 Hz are exactly 10 seconds and are
    // decoded, one frame more stays encoded.
    if (seconds <= kDecodeWholeSeconds) return decode_all(**stream, std::move(clip_name), where);
    return AudioClip::make_encoded(std::move(clip_name), ogg.channels(), ogg.sample_rate(),
                                   static_cast<std::size_t>(ogg.frame_count()), std::move(encoded));
}

ClipResult load_ogg_file(const std::filesystem::path& file, std::string clip_name) {
    auto bytes = read_file(file);
    if (!bytes) return bytes.error();
    return load_ogg_memory(std::move(*bytes), std::move(clip_name), file.string());
}

} // namespace platform
