#pragma once
// What a run of the game is asked for: the options of every command of the `tapline` executable
// (and of the preview tool), read by one parser. The browser's page fills in the few it needs.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/result.h"

struct GameOptions {
    std::string command; // as ParseGameOptions was given it, for messages
    // Every command's.
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> assets;
    std::optional<std::string> language;
    std::optional<std::filesystem::path> settings;
    std::uint32_t seed = 0;

    // The runs of the whole application (headless, window, the preview).
    std::optional<std::string> script; // a file, or "-" for the standard input
    bool demo = false;
    platform::ScreenSize screen{720, 1280};
    std::optional<platform::ScreenSize> size; // the window's
    int fps = 50;
    long long maxFrames = 0;
    std::chrono::milliseconds timeout{0};
    std::optional<std::string> trace;
    std::optional<std::string> audioOut;
    std::optional<std::string> watch;

    // One game (simulate, replay).
    std::optional<std::string> chart;
    std::optional<std::string> track;
    std::optional<std::string> replay;
    bool autoplay = false;
    bool clearedBefore = false;
    std::vector<std::string> files; // the words that are no option (replay, check-chart, import)

    // soak
    int games = 1000;

    // import
    std::optional<std::string> title;
    std::optional<std::string> artist;
};

// Takes the command out of `args`: the first word that is neither a common option nor its value,
// unless an option of the command comes first ("" then: `tapline` alone, the window).
std::string TakeCommand(std::vector<std::string>& args);

// Reads the options of `command` ("headless", "window", "simulate", "replay", "soak", "preview"
// for tapline_render_preview, "" for `tapline` alone) and the common ones, in any order; words
// that are no option go to `files`. Fails, naming the option, on one the command does not take
// or on a bad value.
platform::Result<GameOptions> ParseGameOptions(const std::string& command,
                                               const std::vector<std::string>& args);

// "WxH" with both sides from 1 to 16384 pixels.
std::optional<platform::ScreenSize> ParseScreenSize(const std::string& text);

// Where the assets are: --assets, else next to the executable, else the source tree.
std::filesystem::path FindAssetsFolder(const GameOptions& options);
// Where generated sounds and music are: next to the executable, else the build tree.
std::filesystem::path FindGeneratedFolder();
// The player's own data folder: $XDG_DATA_HOME/tapline, else ~/.local/share/tapline (made
// when missing).
platform::Result<std::filesystem::path> PlayerDataFolder();
// --language, else the device language from the environment ("en" when unknown).
std::string ChooseLanguage(const GameOptions& options);
platform::EngineConfig MakeEngineConfig(const GameOptions& options,
                                        const std::filesystem::path& dataFolder);

// A temporary folder removed when this goes away; used as the data folder of test runs.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& tag);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
