// The queue of songs brought in while the game runs: imports go one after another on a thread of
// their own while frames keep running, their progress readable on every frame, their outcomes
// told on the main thread in the order asked; going away mid-import waits for it and drops the
// rest.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "songs/song_import_queue.h"
#include "tests/support/test_engine.h"

namespace {

namespace fs = std::filesystem;
using Outcome = SongImportQueue::Outcome;

// A door the fake importer waits at until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// What the fake importer saw, written on the importing thread.
struct Seen {
    std::mutex mutex;
    std::vector<fs::path> paths;
    std::vector<std::thread::id> threads;
};

SongImportQueue::Importer FakeImporter(Seen& seen, Gate& gate) {
    return [&seen,
            &gate](const fs::path& path,
                   const SongImportQueue::Progress& progress) -> platform::Result<ImportedMySong> {
        {
            std::lock_guard lock(seen.mutex);
            seen.paths.push_back(path);
            seen.threads.push_back(std::this_thread::get_id());
        }
        progress(0.5f);
        gate.wait();
        if (path.extension() == ".txt") return platform::make_error(path.string(), "not a song");
        ImportedMySong song;
        song.info.id = "0000000" + std::to_string(seen.paths.size());
        song.info.title = path.stem().string();
        return song;
    };
}

struct QueueRun {
    tapline::testing::TestEngine test;
    SongImportQueue& queue = test.engine().module<SongImportQueue>();
    std::vector<Outcome> told;
    platform::Event<const Outcome&>::Subscription listening =
        queue.finished.subscribe([this](const Outcome& outcome) { told.push_back(outcome); });
    platform::FrameInput input;

    // A frame as the window runs it: nothing waits for the import.
    void frame() { test.engine().run_frame(input, 1.0 / 50); }
};

TEST(SongImportQueue, ImportsOneAfterAnotherOffTheFrameThreadWhileFramesRun) {
    QueueRun run;
    Seen seen;
    Gate gate;
    run.queue.set_importer(FakeImporter(seen, gate));
    run.queue.add({"/music/a.mp3", "/music/letter.txt"});

    // The first import holds; frames go on, each able to show how far it is.
    std::optional<SongImportQueue::Status> status;
    for (int i = 0; i < 2000 && !(status && status->progress == 0.5f); ++i) {
        run.frame();
        status = run.queue.status();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(status);
    EXPECT_EQ(status->index, 1u);
    EXPECT_EQ(status->count, 2u);
    EXPECT_EQ(status->path, fs::path("/music/a.mp3"));
    const auto framesBefore = run.test.engine().time().frame_count();
    for (int i = 0; i < 10; ++i)
        run.frame();
    EXPECT_EQ(run.test.engine().time().frame_count(), framesBefore + 10);
    EXPECT_TRUE(run.told.empty());

    gate.open();
    run.queue.settle();
    // Both done, neither told yet: the bar stays full until the frame that tells them.
    status = run.queue.status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->path, fs::path("/music/letter.txt"));
    EXPECT_EQ(status->progress, 1.0f);
    EXPECT_TRUE(run.told.empty()) << "outcomes are told in a frame, never from the worker";

    run.frame();
    ASSERT_EQ(run.told.size(), 2u);
    EXPECT_EQ(run.told[0].path, fs::path("/music/a.mp3"));
    ASSERT_TRUE(run.told[0].song);
    EXPECT_EQ(run.told[0].song->info.title, "a");
    EXPECT_EQ(run.told[1].path, fs::path("/music/letter.txt"));
    ASSERT_FALSE(run.told[1].song);
    EXPECT_EQ(run.told[1].song.error().message, "/music/letter.txt: not a song");
    EXPECT_FALSE(run.queue.status());
    for (std::thread::id thread : seen.threads)
        EXPECT_NE(thread, std::this_thread::get_id());

    // A new drop counts afresh.
    run.queue.add({"/music/b.ogg"});
    status = run.queue.status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->index, 1u);
    EXPECT_EQ(status->count, 1u);
    run.queue.settle();
    run.frame();
    EXPECT_EQ(run.told.size(), 3u);
}

TEST(SongImportQueue, WithoutAnImporterEachPathIsRefusedInALaterFrame) {
    QueueRun run;
    EXPECT_FALSE(run.queue.can_import());
    run.queue.add({"/music/a.mp3"});
    EXPECT_TRUE(run.told.empty());
    run.frame();
    ASSERT_EQ(run.told.size(), 1u);
    ASSERT_FALSE(run.told[0].song);
    EXPECT_EQ(run.told[0].song.error().message.rfind("/music/a.mp3: ", 0), 0u);
}

TEST(SongImportQueue, GoingAwayMidImportWaitsForItAndDropsTheRest) {
    Seen seen;
    Gate gate;
    std::thread opener;
    {
        QueueRun run;
        run.queue.set_importer(FakeImporter(seen, gate));
        run.queue.add({"/music/a.mp3", "/music/b.mp3"});
        while (!run.queue.status() || run.queue.status()->progress != 0.5f)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        opener = std::thread([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.open();
        });
    } // the engine, and the queue with it, end here while a.mp3 is under way
    opener.join();
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.paths, std::vector<fs::path>{"/music/a.mp3"});
}

} // namespace
