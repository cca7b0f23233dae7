#pragma once
// What the fuzz targets share: the input as text, a scratch folder in memory, quiet readers, an
// engine, and a check that stops the run when a reader breaks a promise (libFuzzer keeps that
// input).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/engine.h"
#include "platform/headless/headless_device.h"

namespace fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(::fuzz::report_stream(), "%s:%d: broken promise: %s\n", __FILE__,         \
                         __LINE__, #condition);                                                    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// The readers report bad input on stderr, a line for nearly every run: millions of lines.
// Their C and C++ streams go nowhere; the sanitizers write to the descriptor and still show.
inline FILE*& report_stream() {
    static FILE* stream = stderr;
    return stream;
}

inline void quiet_readers() {
    struct Nowhere : std::streambuf {
        int overflow(int c) override { return c; }
    };
    static Nowhere nowhere;
    report_stream() = fdopen(dup(2), "w");
    std::cerr.rdbuf(&nowhere);
    std::clog.rdbuf(&nowhere);
    if (FILE* null = std::fopen("/dev/null", "w")) stderr = null;
}

// A folder of this process for the files a reader works on; in memory where there is /dev/shm.
inline const std::filesystem::path& scratch_folder() {
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
        auto made = base / ("tapline-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(made, ec);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch_folder(), ignored);
        });
        return made;
    }();
    return folder;
}

// An engine on a headless device that keeps no trace (millions of runs would fill memory).
inline std::unique_ptr<platform::Engine> make_engine(const platform::EngineConfig& config) {
    auto device = std::make_unique<platform::HeadlessDevice>(platform::ScreenSize{720, 1280});
    device->set_keep_trace(false);
    return std::make_unique<platform::Engine>(std::move(device), config);
}

} // namespace fuzz
