// The game in a real window on a real X server (run under xvfb-run): scenes and popups drawn
// where their elements are, a real mouse click doing what its button does, real key presses
// judged on the board and opening the pause menu, a turn to landscape and back, and a song folder
// and a music file dropped on the window becoming songs of My songs.

#include <gtest/gtest.h>

#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/window_command.h"
#include "gameplay/game_board_manager.h"
#include "gameplay/note.h"
#include "lobby/lobby_manager.h"
#include "lobby/song_list_scroll.h"
#include "platform/display/logical_screen.h"
#include "platform/preferences.h"
#include "platform/render/png.h"
#include "platform/ui/rect_transform.h"
#include "player/user_data.h"
#include "songs/song_import_queue.h"
#include "tests/support/test_engine.h"
#include "tools/synth/ogg_writer.h"

// POSIX leaves this declaration to the program. Xdotool passes it on, so that the child process
// finds the same DISPLAY as the test.
extern char** environ;

namespace {

using platform::Error;
using platform::ScriptRunner;
using platform::Status;
using platform::WindowFrames;

namespace fs = std::filesystem;

// Runs xdotool, found through PATH, and waits for it to exit, so that a caller which then steps
// the game does so after the input was sent. The arguments are taken by value because argv points
// into these strings' own buffers, which must stay in place until the spawn has returned.
Status Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // The spawned program finds the end of its arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return Error{"cannot run xdotool"};
    int status = 0;
    waitpid(pid, &status, 0);
    // WEXITSTATUS means something only after a normal exit, so that is asked first; an xdotool
    // ended by a signal counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Error{"xdotool failed"};
    return platform::Ok{};
}

// Pixels of the last frame, read at the window's pixel size.
struct Picture {
    // Three bytes a pixel without padding between rows: the pixel at x, y starts at byte (y *
    // width + x) * 3.
    platform::Texture pixels;
    // The mean colour of a rectangle of window pixels (rows from the top), clipped.
    std::array<double, 3> mean(int x0, int y0, int x1, int y1) const {
        // Clipping lets callers ask for bands that run off the picture. One wholly outside, such
        // as rows -20 to -1, becomes rows 0 to 0, and the loops below then visit no pixel.
        x0 = std::clamp(x0, 0, pixels.width), x1 = std::clamp(x1, 0, pixels.width);
        y0 = std::clamp(y0, 0, pixels.height), y1 = std::clamp(y1, 0, pixels.height);
        std::array<double, 3> sum{};
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n)
                for (int c = 0; c < 3; ++c)
                    sum[static_cast<std::size_t>(c)] +=
                        pixels.rgb[(static_cast<std::size_t>(y) * pixels.width + x) * 3 + c];
        // An empty rectangle gives 0 for each channel instead of dividing by zero.
        for (double& s : sum)
            s = n ? s / static_cast<double>(n) : 0;
        return sum;
    }
    // Spread of the brightness in a rectangle (the whole picture by default): a blank frame
    // has none, a text has much more than the panel behind it.
    double spread(int x0 = 0, int y0 = 0, int x1 = 1 << 20, int y1 = 1 << 20) const {
        // The defaults of 1 << 20 are cut down to the picture's size here, which is how a call
        // without arguments covers all of it.
        x0 = std::clamp(x0, 0, pixels.width), x1 = std::clamp(x1, 0, pixels.width);
        y0 = std::clamp(y0, 0, pixels.height), y1 = std::clamp(y1, 0, pixels.height);
        // The standard deviation in one pass, from the sum and the sum of squares. With half the
        // pixels at 0 and half at 20 the mean is 10 and the mean square 200, so the result is the
        // root of 200 - 100, which is 10.
        double sum = 0, squares = 0;
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                const std::uint8_t* p =
                    &pixels.rgb[(static_cast<std::size_t>(y) * pixels.width + x) * 3];
                double v = (p[0] + p[1] + p[2]) / 3.0;
                sum += v;
                squares += v * v;
            }
        if (n == 0) return 0;
        double mean = sum / static_cast<double>(n);
        // On an evenly coloured rectangle rounding can bring the difference just below zero, and
        // its root would be NaN; the max keeps it at 0.
        return std::sqrt(std::max(0.0, squares / static_cast<double>(n) - mean * mean));
    }
};

// What the script's commands and the test share. The commands write to it while the window runs
// and the test reads it afterwards, so it must outlive the run. The folder has to be set before a
// script uses expect-drawn, which saves its pictures there.
struct WindowCheck {
    fs::path folder;
    // Filled by PlayNotes together with kinds, so the same index in both means the same press.
    std::vector<long long> keyFrames; // frames in which a note's key went down
    std::vector<NoteType> kinds;      // and the kinds of those notes
    int shots = 0;

    // The element's rectangle in window pixels, rows from the top.
    static std::array<int, 4> PixelRect(WindowFrames& frames, const platform::Rect& screenRect) {
        // Screen rectangles count y from the bottom and pictures count rows from the top, so the
        // vertical edges swap. With a 450x800 target, a viewport that fills it and a screen of the
        // same size, a rectangle at x 100, y 50, 200 wide and 100 high becomes columns 100 to 300
        // and rows 650 to 750.
        platform::RenderTarget target = frames.target();
        platform::ScreenSize screen = frames.window().screen();
        float sx = target.viewport.width / static_cast<float>(screen.width);
        float sy = target.viewport.height / static_cast<float>(screen.height);
        float top = static_cast<float>(target.height) - target.viewport.y;
        return {static_cast<int>(target.viewport.x + screenRect.x * sx),
                static_cast<int>(top - (screenRect.y + screenRect.height) * sy),
                static_cast<int>(target.viewport.x + (screenRect.x + screenRect.width) * sx),
                static_cast<int>(top - screenRect.y * sy)};
    }

    // Each element stands out from a band around it: drawn, and drawn where it is.
    Status ExpectDrawn(const ScriptRunner::Arguments& paths, ScriptRunner& r,
                       WindowFrames& frames) {
        // The picture is drawn on request and saved before anything is checked, so the errors
        // below can name a file that shows what was wrong. A picture that cannot be written does
        // not fail the check itself.
        Picture shot{frames.draw_now()};
        fs::path file = folder / ("shot" + std::to_string(++shots) + ".png");
        (void)platform::write_png(file, shot.pixels);
        if (shot.spread() < 8) return Error{"the frame is blank (" + file.string() + ")"};
        for (const std::string& path : paths) {
            platform::Object* element = r.engine().find_object(path);
            // A path that finds nothing, an object without a RectTransform and an element hidden
            // by itself or by a parent all end in the same error.
            auto* rect = element ? element->get_component<platform::RectTransform>() : nullptr;
            if (!rect || !element->active_in_hierarchy())
                return Error{"no element is shown at " + path};
            auto [x0, y0, x1, y1] = PixelRect(frames, rect->screen_rect());
            // The band grows with the element's width but is never thinner than 4 pixels: 120
            // pixels wide gives 20, while 12 pixels wide would give 2 and gets 4. The inside is
            // measured 2 pixels in from each edge, to keep border pixels out of its mean.
            int band = std::max(4, (x1 - x0) / 6);
            auto inside = shot.mean(x0 + 2, y0 + 2, x1 - 2, y1 - 2);
            // Above and below the element, where its neighbours are least likely to touch it.
            auto above = shot.mean(x0, y0 - band, x1, y0 - 1);
            auto below = shot.mean(x0, y1 + 1, x1, y1 + band);
            double difference = 0;
            // In each channel only the smaller distance to the two bands counts, and the best
            // channel wins. Red of 100 inside, 90 above and 104 below counts as 4, so an element
            // must differ from both sides in the same channel.
            for (std::size_t c = 0; c < 3; ++c)
                difference = std::max(difference, std::min(std::abs(inside[c] - above[c]),
                                                           std::abs(inside[c] - below[c])));
            // A text is ink on what is behind it: more spread inside than around.
            double ink =
                shot.spread(x0, y0, x1, y1) - std::max(shot.spread(x0, y0 - band, x1, y0 - 1),
                                                       shot.spread(x0, y1 + 1, x1, y1 + band));
            // Either sign is enough. A flat button shows by its colour with hardly any ink, and
            // thin text shows by its ink though its mean colour may be close to the background's.
            if (difference < 6 && ink < 10)
                return Error{path + " does not stand out where it is (" + file.string() +
                             ", pixels " + std::to_string(x0) + "," + std::to_string(y0) + " to " +
                             std::to_string(x1) + "," + std::to_string(y1) + ")"};
        }
        return platform::Ok{};
    }

    // Presses the key of each of the next `count` notes as it reaches the line.
    Status PlayNotes(long long count, ScriptRunner& r, WindowFrames& frames) {
        // Steps the game one frame at a time and looks at the front note before each step. Input
        // goes out through the X server, so a key sent in one pass is there for the game to take
        // in the frames that follow.
        std::string window = std::to_string(frames.window().x11_window());
        // The time of the last note pressed. A note can stay in front for some frames after its
        // key, and without this it would be pressed again in each of them.
        float lastTime = -1;
        long long keyUpFrame = -1;
        // The loop outlasts the last press while a key is still held, so a long note at the end
        // gets its release before the command returns.
        for (long long played = 0, frame = 0; played < count || keyUpFrame >= 0; ++frame) {
            // Bounds the wait when the board never brings enough notes, as when the song ends
            // early.
            if (frame > 3000) return Error{"the notes did not come"};
            // The release is handled ahead of the next press, so a note that is due in this very
            // frame can still be played in it.
            if (keyUpFrame >= 0 && frame >= keyUpFrame) {
                if (auto ok = Xdotool({"keyup", "--window", window, "space"}); !ok) return ok;
                keyUpFrame = -1;
            }
            GameBoardManager& board = GameBoardManager::Instance();
            Note* front = board.FrontNote();
            // No other note is pressed while a long one is held: one key is down at a time, and
            // keyUpFrame has room for one release.
            if (played < count && keyUpFrame < 0 && front &&
                front->GetNoteData().time != lastTime) {
                // Distance over speed is the time left until the line. At speed 50 a note 3 away
                // has 0.06 s left and waits; at 1 away it has 0.02 s and is pressed. One more than
                // 0.1 s past the line gets no key.
                float ahead = board.GetNotePos(*front) / board.boardSpeed;
                if (ahead <= 0.04f && ahead > -0.1f) {
                    lastTime = front->GetNoteData().time;
                    // The frame is noted before the key is sent and before the game steps again,
                    // so the judgement of this press cannot carry a smaller frame number. The test
                    // relies on that when it pairs the two.
                    keyFrames.push_back(static_cast<long long>(r.engine().time().frame_count()));
                    kinds.push_back(front->GetNoteType());
                    ++played;
                    // Space serves any kind of note without a case of its own below.
                    const char* key = "space";
                    switch (front->GetNoteType()) {
                    case NoteType::Note_Slide_Left:
                        key = "Left";
                        break;
                    case NoteType::Note_Slide_Right:
                        key = "Right";
                        break;
                    case NoteType::Note_Slide_Both:
                        key = "Up";
                        break;
                    case NoteType::Note_Touch_Long:
                        // The hold is counted in frames at 50 a second, with 10 more so that the
                        // release comes after the note's end: a note of 1 s pressed in frame 200
                        // is let go in frame 260.
                        keyUpFrame = frame + static_cast<long long>(
                                                 front->GetNoteData().duration * 50.0f + 10);
                        if (auto ok = Xdotool({"keydown", "--window", window, "space"}); !ok)
                            return ok;
                        // The keydown has been sent already; a null key skips the ordinary press
                        // and release below.
                        key = nullptr;
                        break;
                    default:
                        break;
                    }
                    if (key)
                        if (auto ok = Xdotool({"key", "--window", window, key}); !ok) return ok;
                }
            }
            // The one place where this loop lets the game advance. It comes after the input, and
            // an error from the game ends the command.
            if (auto ran = r.run_frames(1); !ran) return ran;
        }
        return platform::Ok{};
    }

    // Must be called before the script starts, as the script names these commands. The lambdas
    // hold this object and the frames by reference, so both have to live until the script has
    // ended.
    void Add(ScriptRunner& runner, WindowFrames& frames) {
        runner.add_command("expect-drawn",
                           [this, &frames](const ScriptRunner::Arguments& a, ScriptRunner& r) {
                               return ExpectDrawn(a, r, frames);
                           });
        runner.add_command(
            "x-click", [&frames](const ScriptRunner::Arguments& a, ScriptRunner& r) -> Status {
                // A wrong number of arguments, an unknown path and an element without a rectangle
                // all leave rect null and so give the usage error.
                platform::Object* element = a.size() == 1 ? r.engine().find_object(a[0]) : nullptr;
                auto* rect = element ? element->get_component<platform::RectTransform>() : nullptr;
                if (!rect) return Error{"usage: x-click PATH (an element on screen)"};
                // xdotool wants whole window coordinates, so the element's centre is converted
                // from the game's screen and rounded. It is worked out at each click, which keeps
                // it right after a resize or while a list moves.
                platform::Vec2 at = platform::screen_to_window(
                    rect->screen_center(), frames.window().window_size(), frames.window().screen());
                // The move and the click go in one xdotool call, in that order, so the pointer is
                // on the element when button 1 goes down. The command does not wait for the game's
                // answer; the script's next lines do that.
                return Xdotool({"mousemove", "--window",
                                std::to_string(frames.window().x11_window()),
                                std::to_string(std::lround(at.x)),
                                std::to_string(std::lround(at.y)), "click", "1"});
            });
        // KEY is a key's X name, such as Escape, Return or BackSpace.
        runner.add_command("x-key",
                           [&frames](const ScriptRunner::Arguments& a, ScriptRunner&) -> Status {
                               if (a.size() != 1) return Error{"usage: x-key KEY"};
                               return Xdotool({"key", "--window",
                                               std::to_string(frames.window().x11_window()), a[0]});
                           });
        // Unlike x-key this sends the text letter by letter, so \"fj\" arrives as two key strokes.
        runner.add_command("x-type",
                           [&frames](const ScriptRunner::Arguments& a, ScriptRunner&) -> Status {
                               if (a.size() != 1) return Error{"usage: x-type TEXT"};
                               return Xdotool({"type", "--window",
                                               std::to_string(frames.window().x11_window()), a[0]});
                           });
        runner.add_command(
            "x-play-notes",
            [this, &frames](const ScriptRunner::Arguments& a, ScriptRunner& r) -> Status {
                // A wrong number of arguments is turned into the same kind of result as a bad
                // number, so one test below covers both.
                auto n = a.size() == 1
                             ? ScriptRunner::parse_count(a[0], "N")
                             : platform::Result<long long>(Error{"usage: x-play-notes N"});
                if (!n) return n.error();
                return PlayNotes(*n, r, frames);
            });
        // Resizes through the X server and waits until the game has the new screen.
        runner.add_command(
            "x-resize", [&frames](const ScriptRunner::Arguments& a, ScriptRunner& r) -> Status {
                if (a.size() != 2) return Error{"usage: x-resize W H"};
                // The old size is kept because the wait below ends on any change from it. Asking
                // for the size the window already has would therefore use up the limit of 100 and
                // fail, so a script has to alternate between different sizes.
                platform::ScreenSize before = frames.window().window_size();
                if (auto ok = Xdotool(
                        {"windowsize", std::to_string(frames.window().x11_window()), a[0], a[1]});
                    !ok)
                    return ok;
                std::string size = a[0] + "x" + a[1];
                return r.run_until(
                    [&frames, before] { return !(frames.window().window_size() == before); }, 100,
                    "the window's resize to " + size);
            });
    }
};

// What the player drops: a song folder (a chart and its stem) and a music file of their own.
constexpr const char* kFolderChart = R"([Song]
{
  Name = "Tin Roof"
  Resolution = 192
}
[SyncTrack]
{
  0 = B 120000
}
[ExpertSingle]
{
  0 = N 0 0
  192 = N 4 0
  384 = N 1 192
  768 = N 2 0
}
)";

void WriteSongFolder(const fs::path& folder) {
    fs::create_directories(folder);
    std::ofstream(folder / "notes.chart") << kFolderChart;
    // The sound has to reach past the chart's last note: at 192 ticks a beat and 120 beats a
    // minute, tick 768 is beat 4, or 2 s in, within these 3 s.
    tapline::synth::Buffer tone = tapline::synth::Buffer::silence(3.0, 2);
    for (std::size_t f = 0; f < tone.frames(); ++f)
        tone.at(f, 0) = tone.at(f, 1) = 0.3f * std::sin(static_cast<float>(f) * 0.05f);
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // the function returns.
    std::ofstream(folder / "song.ogg", std::ios::binary)
        << *tapline::synth::encode_ogg_vorbis(tone);
}

// A minute and a half of a drum beat at 120 beats a minute, as an MP3: long enough that its
// analysis is seen under way.
Status WriteDrumMp3(const fs::path& file) {
    constexpr int kRate = 44100;
    std::vector<float> samples(static_cast<std::size_t>(90 * kRate), 0.0f);
    // The first hit is at 1 s and the next ones follow every quarter of a second. The bound leaves
    // each its 0.1 s of sound inside the buffer: the last, number 355, starts at 89.75 s and ends
    // at 89.85 s.
    for (int hit = 0; hit * 0.25 + 1.2 < 90; ++hit) {
        const auto at = static_cast<std::size_t>((1 + hit * 0.25) * kRate);
        // A beat lasts 0.5 s at this tempo, so even hits fall on the beats as a low, loud kick,
        // and odd ones halfway between as a short, quiet tick.
        const bool kick = hit % 2 == 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.1 * kRate); ++i) {
            const double t = static_cast<double>(i) / kRate;
            samples[at + i] +=
                static_cast<float>((kick ? 0.8 : 0.3) * std::exp(-t * (kick ? 30 : 60)) *
                                   std::sin(2 * M_PI * (kick ? 60 : 3000) * t));
        }
    }
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    // There is no handle to ask after a failed open; with a null one libsndfile tells the last
    // error of opening. A libsndfile built without MP3 support ends here too.
    if (!out) return Error{"cannot write " + file.string() + ": " + sf_strerror(nullptr)};
    // Written in blocks of 4096. With one channel a frame is one sample, so the offset serves for
    // both; the last block holds the 4072 samples that are left of 3969000.
    for (std::size_t at = 0; at < samples.size(); at += 4096)
        sf_writef_float(out, samples.data() + at,
                        static_cast<sf_count_t>(std::min<std::size_t>(4096, samples.size() - at)));
    sf_close(out);
    return platform::Ok{};
}

// Script commands that follow the import of what was dropped.
void AddImportCommands(ScriptRunner& runner, WindowFrames& frames) {
    // A script needs this before until-imported. The queue has no status before an import starts
    // either, so waiting for the end straight after a drop could pass at once.
    runner.add_command("until-importing", [](const ScriptRunner::Arguments&, ScriptRunner& r) {
        SongImportQueue& queue = r.engine().module<SongImportQueue>();
        return r.run_until([&queue] { return queue.status().has_value(); }, 200,
                           "an import under way");
    });
    runner.add_command("until-imported", [](const ScriptRunner::Arguments&, ScriptRunner& r) {
        SongImportQueue& queue = r.engine().module<SongImportQueue>();
        return r.run_until([&queue] { return !queue.status(); }, 3000, "the imports' end");
    });
    // A real click taken, and done, while an import is under way: the game keeps its input.
    runner.add_command(
        "x-tab-while-importing",
        [&frames](const ScriptRunner::Arguments& a, ScriptRunner& r) -> Status {
            if (a.size() != 1) return Error{"usage: x-tab-while-importing PATH"};
            platform::Object* tab = r.engine().find_object(a[0]);
            auto* toggle = tab ? tab->get_component<platform::Toggle>() : nullptr;
            auto* rect = tab ? tab->get_component<platform::RectTransform>() : nullptr;
            if (!toggle || !rect) return Error{"no tab at " + a[0]};
            // The import is looked at before the click and again once the tab is on. Only if it
            // was under way both times did the game take the click during it, which is why the
            // dropped music is long.
            SongImportQueue& queue = r.engine().module<SongImportQueue>();
            if (!queue.status()) return Error{"no import under way before the click"};
            platform::Vec2 at = platform::screen_to_window(
                rect->screen_center(), frames.window().window_size(), frames.window().screen());
            if (auto ok =
                    Xdotool({"mousemove", "--window", std::to_string(frames.window().x11_window()),
                             std::to_string(std::lround(at.x)), std::to_string(std::lround(at.y)),
                             "click", "1"});
                !ok)
                return ok;
            // The tab must be off beforehand, or this wait is over at once and shows nothing about
            // the click.
            if (auto on = r.run_until([toggle] { return toggle->is_on(); }, 50, "the tab's click");
                !on)
                return on;
            if (!queue.status()) return Error{"the import ended before the click was taken"};
            return platform::Ok{};
        });
    // The lobby shows My songs with these songs, in this order: `expect-my-songs ["TITLE", ...]`.
    runner.add_command(
        "expect-my-songs", [](const ScriptRunner::Arguments& a, ScriptRunner&) -> Status {
            if (a.size() != 1) return Error{"usage: expect-my-songs [\"TITLE\", ...]"};
            // Outside the lobby there may be no manager, so its existence is asked before the
            // instance is used; the list and its tab can be null as well and are checked before
            // they are read.
            SongListScroll* list = LobbyManager::HasInstance()
                                       ? LobbyManager::Instance().songListScroll.get()
                                       : nullptr;
            if (!list || !list->tabMySongs || !list->tabMySongs->is_on())
                return Error{"the lobby's My songs tab is not shown"};
            // Both lists are joined into one text, such as \"Drum Loop, Tin Roof\", so a missing
            // song, an extra one or a different order all show as a mismatch, and the error can
            // print the two side by side.
            std::string listed;
            for (SongData* song : *list->dataList)
                listed += (listed.empty() ? "" : ", ") + song->mySongTitle;
            std::string wanted;
            for (const auto& title : nlohmann::json::parse(a[0]))
                wanted += (wanted.empty() ? "" : ", ") + title.get<std::string>();
            if (listed != wanted) return Error{"My songs lists " + listed + ", not " + wanted};
            return platform::Ok{};
        });
}

// One JSON value a line, in the order written. A trace that was never made gives an empty list, so
// callers can read it before they look at the exit code.
std::vector<nlohmann::json> ReadTrace(const fs::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The parent of the popups' objects; each popup is found below it by its own name.
constexpr const char* kPopups = "Managers/PopupManager/PopupCanvas/PopupParent";

} // namespace

TEST(Window, PlaysInARealWindowWithRealInput) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
    fs::path folder = tapline::testing::make_temp_folder("window");
    fs::path data = folder / "data";
    fs::create_directories(data);

    // A player past the first run, made at headless speed: the window starts in the lobby.
    std::string prepare = std::string(TAPLINE_BINARY_DIR) + "/cli/tapline headless --demo " +
                          "--data-dir " + data.string() + " >/dev/null";
    ASSERT_EQ(std::system(prepare.c_str()), 0);
    // Opens the store anew at each call, so it sees what the window run has saved. An unreadable
    // record gives -1, and if both calls gave that, the comparison at the end would still fail.
    auto storedPlays = [&] {
        platform::Preferences store(data);
        auto record = user_data_from_text(store.get_string("UserData"), "stored");
        return record ? record->totalPlayCount : -1;
    };
    const int playsBefore = storedPlays();

    const std::string popups = kPopups;
    // The clicks go to calibration and back to the lobby before a song starts, so scene changes by
    // mouse are covered as well as play. The pause menu is opened before the resizes, so both
    // layouts are checked on the same popup.
    std::ofstream(folder / "script.txt")
        << "until scene Lobby\n"
           "frames 10\n"
           "expect-drawn Canvas/Lobby/ButtonCalibration Canvas/Lobby/ButtonFreeJewel "
           "Canvas/Lobby/Tabs\n"
           "x-click Canvas/Lobby/ButtonCalibration\n"
           "until scene SyncRhythm 300\n"
           "frames 10\n"
           "expect-drawn Canvas/ButtonConfirm\n"
           "x-click Canvas/ButtonConfirm\n"
           "until scene Lobby 300\n"
           "play 0 0\n"
           "frames 5\n"
           "expect-drawn Canvas/ButtonGameMenu\n"
           "x-play-notes 5\n"
           "frames 15\n"
           "x-key Escape\n"
           "until popup PopupGameMenu 50\n"
           "frames 25\n"
           "expect-drawn " +
               popups + "/PopupGameMenu/ButtonResume " + popups + "/PopupGameMenu/ButtonLobby " +
               popups +
               "/PopupGameMenu/TextKeys\n"
               // More steps than the window may leave undrawn when it runs behind (10), as a
               // slow build on a busy machine does after a resize.
               "x-resize 800 450\n"
               "frames 12\n"
               "expect-drawn " +
               popups + "/PopupGameMenu/ButtonResume\n" +
               "x-resize 450 800\n"
               "frames 12\n"
               "expect-drawn " +
               popups + "/PopupGameMenu/ButtonResume\n";

    auto options = ParseGameOptions(
        "window", {"--data-dir", data.string(), "--script", (folder / "script.txt").string(),
                   "--trace", (folder / "trace.jsonl").string(), "--size", "450x800"});
    ASSERT_TRUE(options);
    WindowCheck check;
    // The window runs inside this process, so the commands can fill this object directly and the
    // test can read it once RunWindow has returned.
    check.folder = folder;
    int code = RunWindow(
        *options, WindowFallback::None,
        [&check](ScriptRunner& runner, WindowFrames& frames) { check.Add(runner, frames); });
    // The trace is read before the exit code is judged, so that a failed run prints the game's own
    // error lines. The assertion leaves the test early and the pictures stay on disk.
    std::vector<nlohmann::json> trace = ReadTrace(folder / "trace.jsonl");
    std::string errors;
    for (const auto& line : trace)
        if (line["event"] == "error") errors += line.dump() + "\n";
    ASSERT_EQ(code, 0) << errors << "pictures in " << folder;

    // The first song's first five notes are one of each kind, each played by its own key: each
    // press was judged on the board, and none too late.
    EXPECT_EQ(std::set<NoteType>(check.kinds.begin(), check.kinds.end()).size(), 5u);
    std::vector<std::pair<long long, std::string>> judgements;
    for (const auto& line : trace)
        if (line["event"] == "judgement")
            judgements.emplace_back(line["frame"].get<long long>(), line["type"]);
    ASSERT_EQ(check.keyFrames.size(), 5u);
    for (long long pressed : check.keyFrames) {
        // Takes the first judgement at or after the press, trusting the trace to be in frame
        // order. With judgements in frames 250 and 302, a press in frame 300 is paired with 302, 2
        // frames later and inside the limit of 10.
        auto judged = std::find_if(judgements.begin(), judgements.end(),
                                   [pressed](const auto& j) { return j.first >= pressed; });
        ASSERT_NE(judged, judgements.end()) << "the key of frame " << pressed << " was not judged";
        EXPECT_LE(judged->first - pressed, 10) << "frame " << pressed;
        EXPECT_NE(judged->second, "Miss") << "frame " << pressed;
    }
    // The script's end closes the window as the player would: the quit save point keeps the
    // game it started.
    EXPECT_EQ(storedPlays(), playsBefore + 1);
    // Every press, clicks and keys alike, went into the step whose span holds its event time:
    // within half a step of the moment that step stands for (and a millisecond of rounding).
    int presses = 0;
    for (const auto& line : trace)
        if (line["event"] == "press") {
            ++presses;
            // At 50 steps a second a step lasts 20 ms, so half of one is 10 ms, and the last
            // millisecond is for rounding.
            EXPECT_LE(std::abs(line["fromStepMs"].get<double>()), 11.0) << line;
        }
    EXPECT_GE(presses, 7) << "two clicks and five notes' keys";
    // Setting this variable keeps the pictures of a run that got this far, to look at what was
    // drawn.
    if (!std::getenv("TAPLINE_KEEP_PICTURES")) fs::remove_all(folder);
}

TEST(Window, TheOnlineNameIsTypedOnTheKeyboardAndItsKeysPlayNothing) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
    fs::path folder = tapline::testing::make_temp_folder("window");
    fs::path data = folder / "data";
    fs::create_directories(data);
    std::string prepare = std::string(TAPLINE_BINARY_DIR) + "/cli/tapline headless --demo " +
                          "--data-dir " + data.string() + " >/dev/null";
    ASSERT_EQ(std::system(prepare.c_str()), 0);

    const std::string popup = std::string(kPopups) + "/PopupOnline/";
    // "fj" are play keys in a game; here they are letters of the name. Too short a name is
    // refused and the field stays open for more.
    std::ofstream(folder / "script.txt")
        << "until scene Lobby\nframes 10\nx-click Canvas/Lobby/ButtonOnline\nframes 30\n"
           "x-click " +
               popup +
               "ButtonName\nframes 50\n"
               "x-type fj\nx-key Return\nframes 10\n"
               "x-type ord\nx-key BackSpace\nx-key Return\nframes 10\n";
    auto options = ParseGameOptions(
        "window", {"--data-dir", data.string(), "--script", (folder / "script.txt").string(),
                   "--trace", (folder / "trace.jsonl").string(), "--size", "450x800"});
    ASSERT_TRUE(options);
    // The folder stays unset because this script has no expect-drawn and so saves no picture.
    WindowCheck check;
    int code = RunWindow(
        *options, WindowFallback::None,
        [&check](ScriptRunner& runner, WindowFrames& frames) { check.Add(runner, frames); });
    ASSERT_EQ(code, 0);
    platform::Preferences store(data);
    auto record = user_data_from_text(store.get_string("UserData"), "stored");
    ASSERT_TRUE(record) << record.error().message;
    // \"fj\" and Return are refused as too short, \"ord\" makes it \"fjord\", BackSpace leaves
    // \"fjor\" and the second Return accepts that. Had the refusal cleared or closed the field,
    // the first two letters would be missing.
    EXPECT_EQ(record->onlineName, "fjor");
    // The two clicks were presses; the keys typed into the field were none.
    int presses = 0;
    // The comparison adds 1 for a press and 0 for other events. The count is exact here, so a
    // letter that reached the game as a play key would show.
    for (const auto& line : ReadTrace(folder / "trace.jsonl"))
        presses += line["event"] == "press";
    EXPECT_EQ(presses, 2);
    fs::remove_all(folder);
}

TEST(Window, FaultsEndTheRunWithAMessageAndExitOne) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
    fs::path folder = tapline::testing::make_temp_folder("window-faults");
    std::ofstream(folder / "bad.txt") << "until scene Lobby\nwiggle\n";
    std::ofstream(folder / "ok.txt") << "frames 1\n";
    // One faulty start of the program. A null said or traced means that this output is not checked
    // for the case.
    struct Case {
        const char* name;
        std::string environment, arguments;
        const char* said;   // on stderr
        const char* traced; // the trace's error message
    };
    const std::vector<Case> cases = {
        {"no OpenGL ES 3 context", "MESA_GLES_VERSION_OVERRIDE=2.0", "--script ok.txt",
         "libgl1-mesa-dri", nullptr},
        {"a failing script command", "", "--script bad.txt", nullptr, "unknown command \"wiggle\""},
        {"a replay that cannot be read", "", "--watch some.replay", "some.replay: cannot open",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The command changes into the folder first, so the scripts, the trace and the err file
        // can be given by bare names. The extra environment applies to this one process and cannot
        // reach the next case.
        std::string command = "cd " + folder.string() + " && env SDL_AUDIODRIVER=dummy " +
                              c.environment + " " + TAPLINE_BINARY_DIR + "/cli/tapline window " +
                              c.arguments + " --trace trace.jsonl 2>err";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "no crash";
        EXPECT_NE(WEXITSTATUS(status), 0);
        std::ifstream err(folder / "err");
        std::string said((std::istreambuf_iterator<char>(err)), {});
        if (c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
        // A script's failure is held to exit code 1 and to a trace entry with both the line and
        // the message; for the other cases a nonzero code is enough.
        if (c.traced) {
            EXPECT_EQ(WEXITSTATUS(status), 1);
            std::vector<nlohmann::json> trace = ReadTrace(folder / "trace.jsonl");
            bool found = false;
            for (const auto& line : trace)
                if (line["event"] == "error" && line["line"] == 2 &&
                    line["message"].get<std::string>().find(c.traced) != std::string::npos)
                    found = true;
            EXPECT_TRUE(found);
        }
    }
    fs::remove_all(folder);
}

TEST(Window, ASongFolderAndAMusicFileDroppedOnTheWindowJoinMySongs) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
    fs::path folder = tapline::testing::make_temp_folder("window-drop");
    fs::path data = folder / "data";
    std::string prepare = std::string(TAPLINE_BINARY_DIR) + "/cli/tapline headless --demo " +
                          "--data-dir " + data.string() + " >/dev/null";
    ASSERT_EQ(std::system(prepare.c_str()), 0);
    const fs::path songFolder = folder / "outside" / "tin_roof";
    const fs::path music = folder / "outside" / "Drum Loop.mp3";
    // Has to come before the MP3 is written: it creates the outside folder that both lie in, and
    // WriteDrumMp3 makes no folders.
    WriteSongFolder(songFolder);
    ASSERT_TRUE(WriteDrumMp3(music));
    const std::string row = "Canvas/Lobby/SongList/Content/Song_";
    // The paths go in as a JSON array, whose quotes keep the space in \"Drum Loop.mp3\" inside one
    // path. The music comes first and is expected first in the list. The script clicks the
    // Favorite tab and never clicks back, yet expect-my-songs needs My songs shown, so the game
    // itself must return to it after the import.
    std::ofstream(folder / "script.txt")
        << "until scene Lobby\n"
           "frames 10\n"
           "drop "
        << nlohmann::json::array({music.string(), songFolder.string()}).dump()
        << "\n"
           "until-importing\n"
           "frames 5\n"
           "expect-drawn Managers/MySongImport/ImportCanvas/ImportUI\n"
           "x-tab-while-importing Canvas/Lobby/Tabs/TabFavorite\n"
           "until-imported\n"
           "frames 10\n"
           "expect-my-songs [\"Drum Loop\", \"Tin Roof\"]\n"
           "expect-drawn "
        << row << "14/TextSongName " << row << "15/TextSongName\n";

    auto options = ParseGameOptions(
        "window", {"--data-dir", data.string(), "--script", (folder / "script.txt").string(),
                   "--trace", (folder / "trace.jsonl").string(), "--size", "450x800"});
    ASSERT_TRUE(options);
    WindowCheck check;
    check.folder = folder;
    // This script needs both sets of commands: expect-drawn from the first and the import waits
    // from the second.
    int code = RunWindow(*options, WindowFallback::None,
                         [&check](ScriptRunner& runner, WindowFrames& frames) {
                             check.Add(runner, frames);
                             AddImportCommands(runner, frames);
                         });
    std::vector<nlohmann::json> trace = ReadTrace(folder / "trace.jsonl");
    std::string errors;
    for (const auto& line : trace)
        if (line["event"] == "error") errors += line.dump() + "\n";
    ASSERT_EQ(code, 0) << errors << "pictures in " << folder;

    // One drop of both paths, through SDL's events; each became a song.
    std::vector<nlohmann::json> imports;
    for (const auto& line : trace)
        if (line["event"] == "song_import") imports.push_back(line);
    // The exact count matters: one drop for both paths and one done for each. A failed import or a
    // second drop event would change it or the entries checked below.
    ASSERT_EQ(imports.size(), 3u);
    EXPECT_EQ(imports[0]["op"], "drop");
    EXPECT_EQ(imports[0]["paths"], 2);
    EXPECT_EQ(imports[1]["op"], "done");
    EXPECT_EQ(imports[1]["title"], "Drum Loop");
    EXPECT_EQ(imports[2]["op"], "done");
    EXPECT_EQ(imports[2]["title"], "Tin Roof");
    // The music file's chart has the four tracks written from the audio.
    const fs::path chart = data / "songs" / imports[1]["song"].get<std::string>() / "chart.json";
    auto tracks = nlohmann::json::parse(std::ifstream(chart))["tracks"];
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[0]["mode"], "Easy");
    EXPECT_EQ(tracks[3]["mode"], "Crazy");
    // The beat has 356 hits, so more than 50 notes on the hardest track is a low bar that a chart
    // made without hearing the drums would be unlikely to pass.
    EXPECT_GT(tracks[3]["notes"].size(), 50u);
    if (!std::getenv("TAPLINE_KEEP_PICTURES")) fs::remove_all(folder);
}
