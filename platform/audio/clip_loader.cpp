/*
 * Loads Ogg clips, either directly by resource path or in the background by address.
 * ClipLoader::load() turns the address into a file and queues a job; a worker decodes it and posts
 * the result to the engine, where the ClipLoad is filled and the callback runs. One mutex guards
 * the queue, the busy count and the stopping flag. Without threads, the decoding itself is posted
 * to the engine instead.
 */
#include "clip_loader.h"

#include <array>
#include <cctype>

#include "platform/threads.h"

namespace platform {

namespace fs = std::filesystem;

// A failed search is returned as the load's error. The clip is named after the file without its
// ending, so door.ogg becomes "door".
ClipResult load_clip(const Resources& resources, std::string_view path) {
    static constexpr std::array<std::string_view, 2> kEndings = {".ogg", ""};
    auto file = resources.locate(path, kEndings);
    if (!file) return file.error();
    return load_ogg_file(*file, file->stem().string());
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The scheme of "scheme:...", or empty. One letter is a drive, not a scheme.
std::string_view scheme_of(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || colon < 2) return {};
    if (!std::isalpha(static_cast<unsigned char>(address[0]))) return {};
    // One character outside this set, such as a space or a slash, makes the whole address a plain
    // path, even with a colon in it.
    for (char c : address.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    return address.substr(0, colon);
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

Result<fs::path> file_from_address(std::string_view address) {
    const std::string quoted = quote_for_message(address);
    if (address.empty()) return Error{"empty address"};
    std::string_view rest = address;
    const std::string_view scheme = scheme_of(address);
    const bool is_url = !scheme.empty();
    if (is_url) {
        if (!iequals(scheme, "file"))
            return Error{"address " + quoted + ": scheme \"" + std::string(scheme) +
                         "\" is not supported (only local file:// addresses load clips)"};
        rest = address.substr(scheme.size() + 1);
        if (rest.substr(0, 2) != "//")
            return Error{"address " + quoted + ": expected \"file://\" followed by a path"};
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        // Without a slash this takes all that is left, so a wrong host is reported before a
        // missing path.
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !iequals(host, "localhost"))
            return Error{"address " + quoted + ": host \"" + std::string(host) +
                         "\" is not this machine"};
        if (slash == std::string_view::npos) return Error{"address " + quoted + ": no path"};
        rest.remove_prefix(slash);
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        // Only URLs are decoded; in a plain path a percent sign is an ordinary character. "%20"
        // gives 2 * 16 + 0 = 32, a space, while an incomplete or non-hex sequence is kept as
        // written.
        if (is_url && c == '%' && i + 2 < rest.size()) {
            const int high = hex_value(rest[i + 1]);
            const int low = hex_value(rest[i + 2]);
            if (high >= 0 && low >= 0) {
                c = static_cast<char>(high * 16 + low);
                i += 2;
            }
        }
        // Tested after decoding, so that "%00" is caught as well.
        if (c == '\0') return Error{"address " + quoted + ": contains a NUL character"};
        path.push_back(c);
    }
    if (path.empty()) return Error{"address " + quoted + ": no path"};
    return fs::path(path);
}

// Writes the path so that file_from_address() reads the same bytes back. The percent sign is not
// among the characters kept, so it becomes %25 and is not taken for an escape. If no absolute path
// can be made, the given one is used.
std::string file_address(const fs::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec);
    const std::string path = ec ? file.string() : absolute.string();
    std::string address = "file://";
    // Unsigned, so bytes above 127 are valid for isalnum and give table indexes of 0 to 15.
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) !=
                                   std::string_view::npos) {
            address.push_back(static_cast<char>(c));
        } else {
            address.push_back('%');
            address.push_back(kHex[c >> 4]);
            address.push_back(kHex[c & 15]);
        }
    }
    return address;
}

// Jobs still queued are dropped and their callbacks do not run. A file being decoded is finished
// first, but its result is not delivered. The lock is let go before joining, because the workers
// need it to see the flag.
ClipLoader::~ClipLoader() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

// The returned handle has no result yet; that is set on the main thread just before the callback,
// which may be empty.
std::shared_ptr<const ClipLoad> ClipLoader::load(std::string_view address, Callback on_done) {
    auto load = std::make_shared<ClipLoad>(std::string(address));
    auto file = file_from_address(address);
    if (!file) {
        // Refused at once, but answered like any other load: on a later frame.
        deliver(load, std::move(on_done), file.error());
        return load;
    }
    if constexpr (!kThreadsAvailable) {
        // Loaded on the main thread at the start of the next frame instead.
        m_engine.post([load, file = *file, on_done = std::move(on_done)]() mutable {
            load->m_result = load_ogg_file(file, file.stem().string());
            if (on_done) on_done(*load->m_result);
        });
        return load;
    }
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(Job{*file, file->stem().string(), load, std::move(on_done)});
        // Workers start with the first job, under the lock, so that two calls cannot both start
        // them.
        if (m_workers.empty())
            for (int i = 0; i < kWorkers; ++i)
                m_workers.emplace_back([this] { work(); });
    }
    m_wake.notify_one();
    return load;
}

// Idle means decoded and posted; the callbacks may still be waiting for the engine to run them.
void ClipLoader::wait_until_idle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && m_busy == 0; });
}

void ClipLoader::deliver(std::shared_ptr<ClipLoad> load, Callback on_done, ClipResult result) {
    // Engine::post is thread-safe; the posted work touches only what it carries.
    m_engine.post([load = std::move(load), on_done = std::move(on_done),
                   result = std::move(result)]() mutable {
        load->m_result = std::move(result);
        if (on_done) on_done(*load->m_result);
    });
}

void ClipLoader::work() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        // Stopping is checked before the queue, so no new job is begun during shutdown.
        if (m_stopping) return;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        // Counted under the same lock as the removal, otherwise wait_until_idle() could see an
        // empty queue while this job is still in hand.
        ++m_busy;
        // Decoding runs without the lock, so load() and the other workers are not held up.
        lock.unlock();
        ClipResult result = load_ogg_file(job.file, std::move(job.clip_name));
        lock.lock();
        // The engine outlives this module, and the destructor joins the workers before it
        // returns, so posting while not stopping never reaches a dead engine.
        if (!m_stopping) deliver(std::move(job.load), std::move(job.on_done), std::move(result));
        // Lowered only after the result is posted, which is what wait_until_idle() relies on.
        --m_busy;
        m_idle.notify_all();
    }
}

} // namespace platform
