// Downloading a 5 MB object from a loopback HTTP server: the storage client (through the
// engine, until its result is delivered on the main thread) against the `curl` command fetching
// the same file in the same run. Compare the medians:
//   tapline_bench --benchmark_filter=Download
//
// The server is a few lines of sockets rather than a library, so that both clients meet the
// same minimal server and the program links nothing more. It answers every request with the
// file and closes the connection.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/local/cloud_storage.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// 5,242,880 bytes; both benchmarks check the file on disk against this.
constexpr std::size_t kFileBytes = 5 * 1024 * 1024;

// Serves connections one after another on its own thread. The socket is listening before the
// constructor returns, so a client can connect straight away.
class FileServer {
public:
    explicit FileServer(std::size_t size) : m_body(size, '\0') {
        // A fixed pattern that shifts by one every 977 bytes, so the body is the same in every run
        // without being constant.
        for (std::size_t i = 0; i < size; ++i)
            m_body[i] = static_cast<char>(i * 131 + i / 977);
        m_header = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                   std::to_string(size) + "\r\nConnection: close\r\n\r\n";
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the system picks a free one; getsockname reads it back for
        // base().
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_listener, 16);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, because serve() uses the listener, the header and the body.
        m_thread = std::thread([this] { serve(); });
    }
    ~FileServer() {
        ::shutdown(m_listener, SHUT_RDWR); // ends the blocking accept
        // The thread is joined before the descriptor is closed, so serve() cannot be left using a
        // closed or reused number.
        m_thread.join();
        ::close(m_listener);
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    void serve() {
        while (true) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            // The way out of the loop: accept fails once the destructor has shut the listener
            // down.
            if (connection < 0) return;
            std::string request;
            char buffer[4096];
            // Reads up to the blank line that ends the request headers. The whole text is searched
            // each time, as the four bytes may arrive split over two reads.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            if (send_all(connection, m_header)) send_all(connection, m_body);
            ::close(connection);
        }
    }

    static bool send_all(int connection, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // One call may take only part of the 5 MB, hence the running offset. MSG_NOSIGNAL
            // makes a closed peer an error result instead of a signal that would end the program.
            const ssize_t n =
                ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    std::string m_body;
    std::string m_header;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// Both benchmarks share this server, which starts on first use and stops at exit.
FileServer& server() {
    static FileServer instance(kFileBytes);
    return instance;
}

// A missing file counts as 0 bytes and so fails the size check.
std::uintmax_t file_size_or_zero(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    return ec ? 0 : size;
}

fs::path bench_folder() {
    auto folder = fs::temp_directory_path() / "tapline-bench-download";
    fs::create_directories(folder);
    return folder;
}

void BM_DownloadStorageClient(benchmark::State& state) {
    const fs::path folder = bench_folder();
    EngineConfig config;
    config.assets_folder = fs::path(TAPLINE_SOURCE_DIR) / "assets";
    config.data_folder = folder;
    auto device = std::make_unique<HeadlessDevice>();
    device->set_keep_trace(false);
    Engine engine(std::move(device), config);
    CurlStorageSettings settings;
    // Matches --noproxy in the curl command, so both clients connect directly.
    settings.proxy = ProxyUse::Never;
    CurlCloudStorage storage(engine, settings);
    FrameInput input;
    const fs::path file = folder / "storage.ogg";

    for (auto _ : state) {
        bool ok = false;
        // The callback writes to a local by reference, so it has to run before this iteration
        // ends; the frame below delivers it.
        storage.download({server().base(), "Music/song.ogg", file},
                         [&ok](const DownloadResult& result) { ok = result.ok(); });
        // Waiting finishes the transfer, but the result is handed over only in the frame that
        // follows; without that frame ok stays false.
        storage.wait_until_idle();
        engine.run_frame(input, 1.0 / 60.0);
        // Size alone proves little after the first pass, since the previous file has the same
        // length, so the reported result counts too.
        if (!ok || file_size_or_zero(file) != kFileBytes) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

void BM_DownloadCurlCommand(benchmark::State& state) {
    const fs::path file = bench_folder() / "command.ogg";
    // With --fail an HTTP error gives a non-zero exit code, which the loop checks.
    const std::string command = "curl --silent --show-error --fail --noproxy '*' --output '" +
                                file.string() + "' " + server().base() + "/Music/song.ogg";
    for (auto _ : state) {
        // The time includes starting a shell and the curl process, not just the transfer.
        if (std::system(command.c_str()) != 0 || file_size_or_zero(file) != kFileBytes) {
            state.SkipWithError("curl failed (is the curl package installed?)");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

} // namespace

// Wall time is used because the transfer happens outside the main thread, whose CPU time would
// miss it. Nine repetitions supply the medians to compare.
BENCHMARK(BM_DownloadStorageClient)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
// Same settings as the storage client, so the two medians are comparable.
BENCHMARK(BM_DownloadCurlCommand)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
