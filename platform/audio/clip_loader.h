#pragma once
// Loading clips: at once from the resource roots, or in the background from a local address.
//
//   auto clip = load_clip(engine.resources(), "Sounds/sfx_button");   // Sounds/sfx_button.ogg
//
//   engine.module<ClipLoader>().load("file:///data/Music/song.ogg",
//       [self = Handle<MyComponent>(this)](const ClipResult& result) {
//           if (self && result) self->play(*result);
//       });
//
// Short sounds are decoded when loaded, music is kept encoded (see ogg_decoder.h). A background
// load reads and checks the file on a worker thread owned by the ClipLoader and hands its result to
// the main thread through Engine::post, so the callback always runs on the main thread and on
// a later frame than the request, never before load() returns. Callbacks should capture
// handles, since the scene may have changed by then. When the engine goes away the loader
// drops what is queued, waits for the decodes under way and posts nothing more.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/audio/ogg_decoder.h"
#include "platform/engine.h"
#include "platform/resources.h"

namespace platform {

// The clip behind a resource path ("Sounds/sfx_button", with or without ".ogg"), named after
// the file without its ending.
ClipResult load_clip(const Resources& resources, std::string_view path);

// The local file an address names: "file:///abs/path" or "file://localhost/abs/path" (with
// %XX escapes decoded), or a plain path taken as it is. Any other scheme is refused.
Result<std::filesystem::path> file_from_address(std::string_view address);
// The "file://" address of a file, escaped so that file_from_address() gives it back.
std::string file_address(const std::filesystem::path& file);

// One background load, as its requester sees it on the main thread.
class ClipLoad {
public:
    explicit ClipLoad(std::string address) : m_address(std::move(address)) {}

    const std::string& address() const { return m_address; }
    bool done() const { return m_result.has_value(); }
    // Only once done.
    const ClipResult& result() const { return *m_result; }

private:
    friend class ClipLoader;
    std::string m_address;
    std::optional<ClipResult> m_result;
};

class ClipLoader : public EngineModule {
public:
    using Callback = std::function<void(const ClipResult&)>;
    static constexpr int kWorkers = 2;

    explicit ClipLoader(Engine& engine) : m_engine(engine) {}
    ~ClipLoader() override;
    ClipLoader(const ClipLoader&) = delete;
    ClipLoader& operator=(const ClipLoader&) = delete;

    // Main thread. Starts loading the Ogg Vorbis file at `address` as a clip named after the
    // file; `on_done` (if any) gets the result on the main thread, at the start of a later
    // frame, when the returned load also reads as done. A sequence may wait for it with
    // `auto loaded = [load] { return load->done(); }; co_await Until(loaded);`. A refused address
    // fails the same way.
    std::shared_ptr<const ClipLoad> load(std::string_view address, Callback on_done = {});

    // Blocks until every load requested so far has posted its result. The headless driver
    // calls it before each frame, so a result arrives in the frame after its request whatever
    // the machine's speed; tests use it too.
    void wait_until_idle();
    void settle() override { wait_until_idle(); }

private:
    struct Job {
        std::filesystem::path file;
        std::string clip_name;
        std::shared_ptr<ClipLoad> load;
        Callback on_done;
    };

    void deliver(std::shared_ptr<ClipLoad> load, Callback on_done, ClipResult result);
    void work();

    Engine& m_engine;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_queue;
    std::size_t m_busy = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers; // started on the first load
};

} // namespace platform
