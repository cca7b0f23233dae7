// Files dropped on the window: SDL's drop events gathered into drops of paths (several files
// between a begin and a complete are one drop, a file sent alone is a drop of its own, dropped
// text is no path), and each drop handed to the game at the start of the next frame, in order.

#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/dropped_paths.h"
#include "platform/sdl/drop_gatherer.h"
#include "tests/support/test_engine.h"

namespace {

namespace fs = std::filesystem;
using Drops = std::vector<std::vector<fs::path>>;

// One SDL event: "begin", "complete", "file PATH" or "text TEXT".
SDL_Event Event(const std::string& what) {
    SDL_Event event{};
    const std::string kind = what.substr(0, what.find(' '));
    const std::string text = what.size() > kind.size() ? what.substr(kind.size() + 1) : "";
    event.type = kind == "begin"      ? SDL_DROPBEGIN
                 : kind == "complete" ? SDL_DROPCOMPLETE
                 : kind == "file"     ? SDL_DROPFILE
                 : kind == "text"     ? SDL_DROPTEXT
                                      : SDL_KEYDOWN;
    if (kind == "file" || kind == "text") event.drop.file = SDL_strdup(text.c_str());
    return event;
}

TEST(DropGatherer, GathersSdlsDropEventsIntoDropsOfPaths) {
    struct Case {
        const char* name;
        std::vector<std::string> events;
        Drops drops;
    };
    const std::vector<Case> cases = {
        {"several files are one drop",
         {"begin", "file /a/x.mp3", "file /a/Song B", "complete"},
         {{"/a/x.mp3", "/a/Song B"}}},
        {"files sent alone are a drop each", {"file /a/x.mp3", "file /b"}, {{"/a/x.mp3"}, {"/b"}}},
        {"text is no path", {"begin", "text https://example.org", "complete"}, {}},
        {"text among files",
         {"begin", "file /a", "text hello", "file /b", "complete"},
         {{"/a", "/b"}}},
        {"two drops one after another",
         {"begin", "file /a", "complete", "begin", "file /b", "complete"},
         {{"/a"}, {"/b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drops drops;
        platform::DropGatherer gatherer(
            [&drops](std::vector<fs::path> paths) { drops.push_back(std::move(paths)); });
        for (const std::string& what : c.events)
            EXPECT_TRUE(gatherer.take(Event(what)));
        EXPECT_EQ(drops, c.drops);
        EXPECT_FALSE(gatherer.take(Event("key"))) << "other events are not the gatherer's";
    }
}

TEST(DroppedPaths, EachDropReachesTheGameInTheNextFrameInOrder) {
    tapline::testing::TestEngine test;
    platform::Engine& engine = test.engine();
    Drops seen;
    auto subscription = engine.module<platform::DroppedPaths>().dropped.subscribe(
        [&](const std::vector<fs::path>& paths) { seen.push_back(paths); });
    test.step();
    engine.module<platform::DroppedPaths>().drop({"/a", "/b"});
    engine.module<platform::DroppedPaths>().drop({});
    engine.module<platform::DroppedPaths>().drop({"/c"});
    EXPECT_TRUE(seen.empty()) << "never between frames";
    test.step();
    EXPECT_EQ(seen, (Drops{{"/a", "/b"}, {"/c"}})) << "in the next frame, the empty one left out";
}

} // namespace
