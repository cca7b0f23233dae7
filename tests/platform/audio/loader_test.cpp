/*
 * Checks how a clip address becomes a local path, and how a load started by game code gets its
 * answer. A load is decoded in the background, its result is held until the next engine step, and
 * only then does the callback run and done() turn true. The tests therefore call wait_until_idle()
 * first and step() second, looking at the state between the two, which keeps them independent of
 * decoding speed. The last test destroys the engine before any step could deliver.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/audio/clip_loader.h"
#include "tests/support/test_engine.h"
#include "tools/synth/ogg_writer.h"

using namespace platform;
using tapline::testing::TestEngine;
namespace fs = std::filesystem;
namespace synth = tapline::synth;

struct AddressCase {
    const char* address;
    const char* path;  // expected, or null for a refusal
    const char* error; // part of the refusal's message
};

TEST(ClipAddress, LocalFilesOnly) {
    const std::vector<AddressCase> cases = {
        {"file:///data/Music/Let's Trap.ogg", "/data/Music/Let's Trap.ogg", nullptr},
        {"file://localhost/data/a.ogg", "/data/a.ogg", nullptr},
        {"FILE:///data/a.ogg", "/data/a.ogg", nullptr},
        {"file:///data/a%20b%25.ogg", "/data/a b%.ogg", nullptr},
        {"file:///data/100%.ogg", "/data/100%.ogg", nullptr},
        {"/data/plain path%20.ogg", "/data/plain path%20.ogg", nullptr},
        {"relative/a.ogg", "relative/a.ogg", nullptr},
        {"http://example.com/a.ogg", nullptr, "scheme \"http\" is not supported"},
        {"https://example.com/a.ogg", nullptr, "scheme \"https\""},
        {"gs://bucket/Music/a.ogg", nullptr, "scheme \"gs\""},
        {"file://server/share/a.ogg", nullptr, "host \"server\""},
        {"file:/data/a.ogg", nullptr, "expected \"file://\""},
        {"file://", nullptr, "no path"},
        {"file:///data/a%00.ogg", nullptr, "NUL"},
        {"", nullptr, "empty address"},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.address);
        auto path = file_from_address(c.address);
        if (c.path) {
            ASSERT_TRUE(path.ok()) << path.error().message;
            EXPECT_EQ(path->string(), c.path);
        } else {
            // The streamed path is evaluated only if the assertion fails, which is when path does
            // hold a value.
            ASSERT_FALSE(path.ok()) << path->string();
            EXPECT_NE(path.error().message.find(c.error), std::string::npos)
                << path.error().message;
        }
    }
}

TEST(ClipAddress, FileAddressRoundTrips) {
    const fs::path file = "/data/Music/Song #1 100% «é».ogg";
    const std::string address = file_address(file);
    // rfind from position 0 tests for a prefix. Only the ASCII part is spelled out: "#" becomes
    // %23 and "%" becomes %25. The accented rest is covered by the round trip below.
    EXPECT_EQ(address.rfind("file:///data/Music/Song%20%231%20100%25%20", 0), 0u) << address;
    EXPECT_EQ(file_from_address(address)->string(), file.string());
}

namespace {

class ClipLoaderTest : public ::testing::Test {
protected:
    ClipLoaderTest() {
        synth::Buffer tone = synth::Buffer::silence(0.5, 2);
        for (std::size_t i = 0; i < tone.samples.size(); ++i)
            tone.samples[i] = 0.3f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed write
        // is recorded and the test goes on.
        EXPECT_TRUE(synth::write_ogg_vorbis(file, tone).ok());
    }
    ~ClipLoaderTest() override { fs::remove_all(folder); }

    ClipLoader& loader() { return t.engine().module<ClipLoader>(); }

    // Order matters here: file is built from folder, and both must exist before the constructor
    // body writes the tone.
    fs::path folder = tapline::testing::make_temp_folder("loader");
    fs::path file = folder / "Let's Trap.ogg";
    TestEngine t;
};

} // namespace

TEST_F(ClipLoaderTest, DeliversOnTheMainThreadOnALaterFrame) {
    const auto main_thread = std::this_thread::get_id();
    int calls = 0;
    std::thread::id called_on;
    std::shared_ptr<const AudioClip> clip;
    t.step();
    auto load = loader().load(file_address(file), [&](const ClipResult& result) {
        ++calls;
        called_on = std::this_thread::get_id();
        // A failure here leaves only the callback; the check of clip further down is what stops
        // the test.
        ASSERT_TRUE(result.ok()) << result.error().message;
        clip = *result;
    });
    loader().wait_until_idle();
    EXPECT_EQ(calls, 0) << "never before the next frame";
    EXPECT_FALSE(load->done());

    t.step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(called_on, main_thread);
    EXPECT_TRUE(load->done());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "Let's Trap");
    EXPECT_EQ(clip->frame_count(), 22050u);
    t.step(3);
    EXPECT_EQ(calls, 1);
}

TEST_F(ClipLoaderTest, FailuresComeBackTheSameWay) {
    std::vector<std::string> errors;
    auto record = [&](const ClipResult& result) {
        errors.push_back(result.ok() ? "ok" : result.error().message);
    };
    // The returned handles are dropped, yet both answers must arrive, and in the order of the
    // requests, although the first is refused for its address alone.
    loader().load("https://example.com/a.ogg", record);
    loader().load((folder / "missing.ogg").string(), record);
    EXPECT_TRUE(errors.empty()) << "a refusal is answered later too";
    loader().wait_until_idle();
    t.step();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("only local file:// addresses"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("missing.ogg: not found"), std::string::npos) << errors[1];
}

namespace {

// Waits for a load in a timed sequence, as game code does.
struct Waiter : Component {
    std::shared_ptr<const ClipLoad> load;
    bool finished = false;
    Sequence wait() {
        // The sequence starts before the test has assigned load, so the null check lets it wait
        // through those frames. result() is read only once done() is true.
        co_await Until([this] { return load && load->done(); });
        finished = load->result().ok();
    }
    void start() override { start_sequence(wait()); }
};

} // namespace

TEST_F(ClipLoaderTest, ASequenceCanWaitForTheLoad) {
    auto& waiter = t.engine().create_object("Waiter").add_component<Waiter>();
    t.step();
    waiter.load = loader().load(file.string());
    loader().wait_until_idle();
    EXPECT_FALSE(waiter.finished);
    // One step has to do both: deliver the result, then let the sequence see it. If sequences ran
    // before delivery, finished would still be false here.
    t.step();
    EXPECT_TRUE(waiter.finished);
}

TEST(ClipLoaderShutdown, ResultsForAGoneEngineAreDropped) {
    const fs::path folder = tapline::testing::make_temp_folder("loader-gone");
    const fs::path file = folder / "long.ogg";
    synth::Buffer tone = synth::Buffer::silence(20.0, 2);
    for (std::size_t i = 0; i < tone.samples.size(); ++i)
        tone.samples[i] = 0.2f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    ASSERT_TRUE(synth::write_ogg_vorbis(file, tone).ok());

    // The callbacks share ownership of the counter, so it stays valid even if one outlives the
    // engine.
    auto calls = std::make_shared<int>(0);
    {
        TestEngine t;
        // No step follows these loads, so no frame can deliver them; a count above zero could only
        // come from the engine's teardown.
        for (int i = 0; i < 6; ++i)
            t.engine().module<ClipLoader>().load(file.string(),
                                                 [calls](const ClipResult&) { ++*calls; });
    } // the engine goes away with decodes running and queued
    EXPECT_EQ(*calls, 0);
    fs::remove_all(folder);
}
