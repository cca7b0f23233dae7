// The replay file: frames come back exactly as written, held fingers cost almost nothing, and
// damaged or foreign files are refused with a message that says where.

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "gameplay/replay/replay_file.h"
#include "gameplay/replay/replay_store.h"
#include "platform/resources.h"
#include "platform/sha256.h"
#include "tests/support/test_engine.h"

using platform::ApplicationEvent;
using platform::Touch;
using platform::TouchPhase;

namespace {

// Position and movement are given separately, and the movement defaults to zero, so a test can
// state one that does not match how far the finger went.
Touch T(int id, TouchPhase phase, float x, float y, float dx = 0, float dy = 0) {
    return {id, phase, {x, y}, {dx, dy}};
}

// A game's worth of input of every kind, frame by frame (frames not listed are empty).
std::vector<std::pair<long long, ReplayFrameInput>> SampleFrames() {
    // Entries are pushed in ascending frame order. The round-trip test depends on this, because it
    // walks the list with a single index.
    std::vector<std::pair<long long, ReplayFrameInput>> frames;
    // Each call starts from a fresh frame, so whatever a lambda leaves out goes back to its
    // default instead of carrying over from the previous entry. That is why frame 601 has to set
    // the time step again.
    auto add = [&](long long k, std::function<void(ReplayFrameInput&)> fill) {
        ReplayFrameInput f;
        fill(f);
        frames.emplace_back(k, std::move(f));
    };
    // A lift with no press before it: touches must come back as written, even when they do not
    // form a complete gesture.
    add(0, [](auto& f) { f.input.touches = {T(0, TouchPhase::Ended, 360, 640)}; });
    add(10, [](auto& f) { f.input.touches = {T(0, TouchPhase::Began, 360.25f, 640)}; });
    // This makes 389 identical frames, 11 to 399, the long hold whose cost the size limit in the
    // round-trip test measures.
    for (long long k = 11; k < 400; ++k) // held, then moved left and lifted
        add(k, [](auto& f) { f.input.touches = {T(0, TouchPhase::Stationary, 360.25f, 640)}; });
    // Here the movement is exactly the difference from the held position: 350.5 - 360.25 = -9.75
    // and 641 - 640 = 1. The next frame is the opposite case.
    add(400, [](auto& f) { f.input.touches = {T(0, TouchPhase::Moved, 350.5f, 641, -9.75f, 1)}; });
    // The first finger has not moved from 350.5, 641 yet reports 0.1 and minus zero, so a movement
    // worked out from positions would be wrong. Minus zero equals zero under ==, so only a
    // comparison of bits notices if its sign is lost.
    add(401, [](auto& f) {
        // A movement that is not the difference of the positions, and a second finger.
        f.input.touches = {T(0, TouchPhase::Ended, 350.5f, 641, 0.1f, -0.0f),
                           T(7, TouchPhase::Began, 10, 1200)};
    });
    add(402, [](auto& f) {
        f.input.touches = {T(7, TouchPhase::Canceled, 10, 1200)};
        f.input.pointer = {{10, 1200}, false, false, true}; // following the finger
    });
    add(403, [](auto& f) { f.input.pointer = {{10, 1200}, false, false, false}; }); // resting
    // Frames 404 to 499 are not listed, so the file has to carry a gap of 96 frames. The pointer
    // is not set here either, which puts it back to its default after resting at 10, 1200.
    add(500, [](auto& f) { f.input.back_key_down = true; });
    add(501, [](auto& f) {
        f.events = {ApplicationEvent::Background};
        f.clicks = {"Managers/PopupManager/PopupCanvas/PopupParent/PopupGameMenu/ButtonResume"};
    });
    add(502, [](auto& f) {
        f.input.pointer = {{100, 200}, true, true, false};
        f.adAnswers = {AdAnswer::RewardedShown};
        f.screen = platform::ScreenSize{1280, 720}; // the window turned
        f.paused = true;                            // under a full-screen ad from here
    });
    add(600, [](auto& f) {
        f.timeStep = 0.5;
        f.adAnswers = {AdAnswer::Rewarded, AdAnswer::RewardedClosed};
        f.paused = true;
    });
    // Frame 601 is also the end frame in the sample's header, so this entry checks that input on
    // the very last frame is still accepted.
    add(601, [](auto& f) {
        f.events = {ApplicationEvent::Foreground, ApplicationEvent::Quit};
        f.timeStep = 0.5; // the step stays as it was last set
        f.paused = false;
    });
    return frames;
}

// Count and order must match as well as values. Floats are compared by their bits, which is
// stricter than ==: 0.0 and -0.0 count as different, so "exactly as written" is taken literally.
bool SameTouches(const std::vector<Touch>& a, const std::vector<Touch>& b) {
    if (a.size() != b.size()) return false;
    auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].finger_id != b[i].finger_id || a[i].phase != b[i].phase ||
            bits(a[i].position.x) != bits(b[i].position.x) ||
            bits(a[i].position.y) != bits(b[i].position.y) ||
            bits(a[i].delta_position.x) != bits(b[i].delta_position.x) ||
            bits(a[i].delta_position.y) != bits(b[i].delta_position.y))
            return false;
    return true;
}

// Builds a replay that decoding accepts, which the other tests then alter one piece at a time.
// Several values are needed for that: a song name that is not empty, a real SHA-256 as the chart
// hash, a result with "judgements", and an end frame no earlier than the last input.
ReplayData SampleReplay() {
    ReplayData replay;
    replay.header.song = "Marigold's Attic";
    replay.header.track = 2;
    replay.header.screen = {1000, 1280};
    replay.header.chartSha256 = platform::sha256_hex("chart");
    replay.header.endFrame = 601;
    replay.header.end = ReplayEnd::Quit;
    replay.header.record.tutorialCompleteNoteList = {NoteType::Note_Touch};
    replay.header.result = {{"judgements", nlohmann::ordered_json::array()}, {"score", 0}};
    replay.header.pressOffsetsMs = {12.5f, -3};
    // The writer takes only the listed frames with their numbers; the empty ones between them are
    // never passed to it.
    ReplayFrameWriter writer;
    for (const auto& [k, frame] : SampleFrames())
        writer.add(k, frame);
    replay.frames = writer.bytes();
    return replay;
}

} // namespace

TEST(ReplayFile, FramesComeBackExactlyAsWritten) {
    const auto frames = SampleFrames();
    ReplayData replay = SampleReplay();
    auto decoded = DecodeReplay(EncodeReplay(replay), "sample.tlr");
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->header.song, "Marigold's Attic");
    EXPECT_EQ(decoded->header.end, ReplayEnd::Quit);
    EXPECT_EQ(decoded->header.screen, (platform::ScreenSize{1000, 1280}));
    EXPECT_EQ(decoded->header.pressOffsetsMs, (std::vector<float>{12.5f, -3}));

    // Frames are checked from the decoded copy, so both the container and the frame encoding are
    // covered by the one round trip.
    ReplayFrameReader reader(decoded->frames, decoded->header.endFrame, "sample.tlr");
    // The same object is handed to every read, so touches, clicks or answers left over from an
    // earlier frame would show up as a mismatch on the next empty one.
    ReplayFrameInput got;
    std::size_t next = 0;
    // Time step, pause and pointer hold their last value on frames that are not listed, while
    // everything else is expected to be empty there. For example, the pointer pressed on frame 502
    // is still expected on frames 503 to 599, until frame 600 puts it back to its default.
    double step = kReplayTimeStep;
    bool paused = false;
    platform::PointerState pointer; // stays as last set, as a resting mouse does
    for (long long k = 0; k <= decoded->header.endFrame; ++k) {
        ASSERT_TRUE(reader.read(k, got)) << k;
        ReplayFrameInput want;
        // The index moves on only when the frame number matches, so after frame 403 it waits on
        // the entry for 500 while the empty frames go by.
        if (next < frames.size() && frames[next].first == k) {
            want = frames[next++].second;
            step = want.timeStep;
            paused = want.paused;
            pointer = want.input.pointer;
        }
        want.input.pointer = pointer;
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_TRUE(SameTouches(got.input.touches, want.input.touches));
        EXPECT_EQ(got.input.back_key_down, want.input.back_key_down);
        EXPECT_EQ(got.input.pointer.pressed, want.input.pointer.pressed);
        EXPECT_EQ(got.input.pointer.held, want.input.pointer.held);
        EXPECT_EQ(got.input.pointer.position, want.input.pointer.position);
        EXPECT_EQ(got.events, want.events);
        EXPECT_EQ(got.clicks, want.clicks);
        EXPECT_EQ(got.adAnswers, want.adAnswers);
        // Presence is compared first and the values only when both exist, since an empty optional
        // must not be dereferenced.
        EXPECT_EQ(got.screen.has_value(), want.screen.has_value());
        if (got.screen && want.screen) {
            EXPECT_EQ(*got.screen, *want.screen);
        }
        EXPECT_EQ(got.timeStep, step);
        EXPECT_EQ(got.paused, paused);
    }
    // Having read frame 601, the reader must have nothing left over.
    EXPECT_TRUE(reader.done());
    // Nearly four hundred frames of a resting finger are one run of a few bytes.
    EXPECT_LT(replay.frames.size(), 250u);
}

TEST(ReplayFile, DamagedOrForeignFilesAreRefusedSayingWhere) {
    const std::string good = EncodeReplay(SampleReplay());
    // The undamaged file has to decode first; otherwise the refusals below could come from a fault
    // in the sample itself.
    ASSERT_TRUE(DecodeReplay(good, "r.tlr"));
    // The change is made before encoding, so the file's lengths and layout are sound and only the
    // header's content can be the reason for refusal.
    auto withHeader = [](std::function<void(ReplayHeader&)> change) {
        ReplayData replay = SampleReplay();
        change(replay.header);
        return EncodeReplay(replay);
    };
    // The end frame is given apart from the input, which lets a case place input at frame 30 in a
    // game that ends at 20.
    auto withFrames = [](std::function<void(ReplayFrameWriter&)> write, long long endFrame) {
        ReplayData replay = SampleReplay();
        ReplayFrameWriter writer;
        write(writer);
        replay.frames = writer.bytes();
        replay.header.endFrame = endFrame;
        return EncodeReplay(replay);
    };
    auto touches = [](std::vector<Touch> list) {
        ReplayFrameInput f;
        f.input.touches = std::move(list);
        return f;
    };
    // Nothing is written after this one touch, so its two floats are the last eight bytes of the
    // file and the tag can be found by counting back from the end.
    std::string badPhase = withFrames(
        [&](ReplayFrameWriter& w) { w.add(3, touches({T(0, TouchPhase::Began, 1, 2)})); }, 10);
    // The touch's tag byte is the last but eight (two floats follow it).
    badPhase[badPhase.size() - 9] = static_cast<char>(7 | 64);

    // The message is only a fragment, looked for anywhere in the error text.
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // The file opens with eight magic letters and then one version byte. Keeping 8 bytes therefore
    // cuts just before the version, and the other-version case replaces the first 9 bytes and
    // joins the rest on from offset 9.
    const Case cases[] = {
        {"empty", "", "is not a replay file"},
        {"JSON", "{\"frames\": []}", "is not a replay file"},
        {"cut after the magic", good.substr(0, 8), "cut short"},
        {"cut in the header", good.substr(0, 60), "cut short in its header"},
        {"cut in the frames", good.substr(0, good.size() - 3), "cut short in its frames"},
        {"bytes after the frames", good + "x", "after the frames"},
        {"another version", "TLREPLAY\x03" + good.substr(9), "version 3; this build reads"},
        {"a phase that is none", badPhase, "phase 7, which is no touch phase"},
        {"input past the end",
         withFrames(
             [&](ReplayFrameWriter& w) { w.add(30, touches({T(0, TouchPhase::Began, 1, 2)})); },
             20),
         "frame 30: input after the game's last frame 20"},
        {"a header without its song", withHeader([](ReplayHeader& h) { h.song.clear(); }),
         "\"song\" is empty"},
        {"a hash that is not one",
         withHeader([](ReplayHeader& h) { h.chartSha256 = "../../chart.json"; }), "chartSha256"},
        {"a result without judgements", withHeader([](ReplayHeader& h) {
             h.result = {{"score", 1}};
         }),
         "\"result\""},
    };
    for (const Case& c : cases) {
        auto decoded = DecodeReplay(c.bytes, "r.tlr");
        // This must be an ASSERT, because the lines after it read the error, which exists only
        // when decoding failed.
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_NE(decoded.error().message.find("r.tlr"), std::string::npos) << c.name;
        EXPECT_NE(decoded.error().message.find(c.message), std::string::npos)
            << c.name << ": " << decoded.error().message;
    }
    // Every cut of a good file is refused; none crashes.
    for (std::size_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(DecodeReplay(good.substr(0, size), "r.tlr")) << size;
}

// The folder keeps the last hundred replays and, beside them, the best play of each song and
// track (a cleared game before a higher score that was not); a temporary file left by a write
// that was cut short goes at the next save.
// Version 1 files are read as they were written; the interstitial's answers are version 2's.
TEST(ReplayFile, FirstVersionFilesAreReadWithoutTheInterstitialsAnswers) {
    // The encoder writes the current version, so the byte at offset 8, right after the magic, is
    // overwritten afterwards. The frames stay the same and only the version they claim to be
    // differs.
    auto encoded = [](std::vector<AdAnswer> answers, char version) {
        ReplayData replay = SampleReplay();
        ReplayFrameWriter writer;
        ReplayFrameInput frame;
        frame.adAnswers = std::move(answers);
        writer.add(5, frame);
        replay.frames = writer.bytes();
        replay.header.endFrame = 10;
        std::string bytes = EncodeReplay(replay);
        bytes[8] = version;
        return bytes;
    };
    auto first = DecodeReplay(encoded({AdAnswer::RewardedShown, AdAnswer::Rewarded}, 1), "v1.tlr");
    ASSERT_TRUE(first) << first.error().message;
    // The decoded replay remembers the version it was read from, but encoding it again does not
    // reuse that number, as the next check shows.
    EXPECT_EQ(first->version, 1);
    // Written again, it is a version 2 file with the same frames.
    auto again = DecodeReplay(EncodeReplay(*first), "again.tlr");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->version, kReplayVersion);
    EXPECT_EQ(again->frames, first->frames);

    // The same bytes are accepted as version 2 and refused as version 1. The two fives in the
    // expected message are unrelated: one is the frame the answer was added on, the other the
    // number of the answer itself.
    const std::vector<AdAnswer> interstitial = {AdAnswer::InterstitialReady};
    EXPECT_TRUE(DecodeReplay(encoded(interstitial, 2), "v2.tlr"));
    auto refused = DecodeReplay(encoded(interstitial, 1), "v1.tlr");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("v1.tlr: frame 5: an unknown ad answer 5"),
              std::string::npos)
        << refused.error().message;
}

TEST(ReplayStore, KeepsTheLastHundredAndEachSongsBest) {
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time apart, and clearing the folder first removes what
    // an earlier process with the same id may have left.
    fs::path folder = fs::temp_directory_path() / ("tapline-replays-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    ReplayStore store(folder);
    // The track stays 2, as in the sample, which is why the best files are later looked up under
    // track 2.
    auto play = [](const std::string& song, int score, bool cleared) {
        ReplayData replay = SampleReplay();
        replay.header.song = song;
        replay.header.end = ReplayEnd::Result;
        replay.header.result = {{"judgements", nlohmann::ordered_json::array()},
                                {"score", score},
                                {"cleared", cleared}};
        return replay;
    };
    ASSERT_TRUE(store.Save(play("A", 500, true)));
    fs::create_directories(folder);
    // A run cut short left one; another run is writing the other right now.
    std::ofstream(folder / "replay-000002.tlr.tmp") << "half a file";
    // Its time is set back an hour while the other temporary file keeps the present time. Only the
    // old one may be gone after the saves.
    fs::last_write_time(folder / "replay-000002.tlr.tmp",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    std::ofstream(folder / "replay-000003.tlr.77.tmp") << "being written";
    // Even numbers play A and odd ones B, so A's best is the 9000 at i = 40 and B's best cleared
    // score is the last one, 109.
    for (int i = 0; i < 110; ++i)
        ASSERT_TRUE(store.Save(play(i % 2 ? "B" : "A", i == 40 ? 9000 : i, true)));
    ASSERT_TRUE(store.Save(play("B", 99999, false))); // higher, but not cleared
    EXPECT_FALSE(fs::exists(folder / "replay-000002.tlr.tmp"));
    EXPECT_TRUE(fs::exists(folder / "replay-000003.tlr.77.tmp"));
    std::vector<fs::path> kept = store.Newest();
    ASSERT_EQ(kept.size(), 100u);
    // There are 1 + 110 + 1 = 112 saves, so the newest is number 112 and the oldest of the hundred
    // kept is 112 - 99 = 13.
    EXPECT_EQ(kept.front().filename(), "replay-000112.tlr");
    EXPECT_EQ(kept.back().filename(), "replay-000013.tlr");
    // A file that cannot be read or decoded gives -1, a score no play here has, so the comparison
    // fails instead of crashing.
    auto bestScore = [&](const std::string& song) {
        auto bytes = platform::read_file(store.BestFile(song, 2));
        EXPECT_TRUE(bytes) << song;
        auto header = DecodeReplayHeader(bytes ? *bytes : "", song);
        return header ? header->result["score"].get<int>() : -1;
    };
    EXPECT_EQ(bestScore("A"), 9000);
    EXPECT_EQ(bestScore("B"), 109);
    fs::remove_all(folder);
}

// Names in the folder that the numbering must step around: every save still writes a new file,
// under a number that only grows, and overwrites nothing.
TEST(ReplayStore, NamesInTheWayNeverStopOrOverwriteASave) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* first; // the name the first save must get
    };
    // The first number is the largest signed 64-bit value, where adding one would overflow, and
    // the second does not fit in 64 bits at all. Both are expected to be passed over, so numbering
    // starts at 1.
    const std::vector<Case> cases = {
        {"the largest number there is",
         [](const fs::path& f) { std::ofstream(f / "replay-9223372036854775807.tlr") << "x"; },
         "replay-000001.tlr"},
        {"a number past any integer",
         [](const fs::path& f) { std::ofstream(f / "replay-99999999999999999999.tlr") << "x"; },
         "replay-000001.tlr"},
        {"a folder under the next name",
         [](const fs::path& f) {
             std::ofstream(f / "replay-000001.tlr") << "x";
             // Number 1 is taken by a file and 2 by a folder, so the save has to go on to 3.
             fs::create_directories(f / "replay-000002.tlr");
         },
         "replay-000003.tlr"},
        {"a dangling link under the next name",
         [](const fs::path& f) { fs::create_symlink(f / "nowhere", f / "replay-000001.tlr"); },
         "replay-000002.tlr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = tapline::testing::make_temp_folder("replays");
        // The obstacle is in place before the store is created, so it is there whenever the store
        // looks at the folder.
        c.make(folder);
        ReplayStore store(folder);
        auto first = store.Save(SampleReplay());
        ASSERT_TRUE(first) << first.error().message;
        EXPECT_EQ(first->filename(), c.first);
        auto second = store.Save(SampleReplay());
        ASSERT_TRUE(second) << second.error().message;
        EXPECT_NE(*second, *first);
        // The first file is decoded after the second save, which shows that the second did not
        // write over it.
        EXPECT_TRUE(DecodeReplay(*platform::read_file(*first), "first"));
        // "replay-" is 7 characters long, so the search starts at the number. A hyphen found there
        // would mean a negative number, as an overflow would give.
        EXPECT_EQ(second->filename().string().find('-', 7), std::string::npos) << *second;
        fs::remove_all(folder);
    }
}

// The best-play file is read at every game's end: a FIFO in its place must not stop the game.
TEST(ReplayStore, ABestFileThatIsNotAFileDoesNotStopTheSave) {
    namespace fs = std::filesystem;
    fs::path folder = tapline::testing::make_temp_folder("replays");
    ReplayStore store(folder);
    ReplayData replay = SampleReplay();
    // A cleared game with a result is a candidate for the best play, so the save has reason to
    // deal with the best file.
    replay.header.end = ReplayEnd::Result;
    replay.header.result = {
        {"judgements", nlohmann::ordered_json::array()}, {"score", 10}, {"cleared", true}};
    // Opening a FIFO for reading normally waits until someone opens it for writing. With no writer
    // here, a plain read during the save would hang the test.
    ASSERT_EQ(::mkfifo(store.BestFile(replay.header.song, replay.header.track).c_str(), 0600), 0);
    ASSERT_TRUE(store.Save(replay));
    // Reading the path back shows that the save replaced the FIFO with a proper replay.
    auto best = platform::read_file(store.BestFile(replay.header.song, replay.header.track));
    ASSERT_TRUE(best) << best.error().message;
    auto header = DecodeReplayHeader(*best, "best");
    EXPECT_TRUE(header) << header.error().message;
    fs::remove_all(folder);
}
