/*
 * Turns the words of a command line into a GameOptions and derives from it the folders, language
 * and engine configuration of a run. TakeCommand removes the command word, so that what remains
 * can go to ParseGameOptions together with that command. Both consult one static table, which says
 * for an option which commands take it, whether a value follows and how that value is stored. The
 * folder searches then go from the most explicit source to the paths fixed at build time, and
 * MakeEngineConfig gathers their results.
 */
#include "scenes/game_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <unistd.h>

#include "platform/charconv.h"

using platform::Error;
using platform::Result;
using platform::Status;

namespace fs = std::filesystem;

namespace {

// Where the link cannot be read, the current directory stands in, so the searches built on this
// still have a place to start.
fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

// The number must fill the whole text: "12x", "+5" and an empty string are refused, and so is a
// value too large for long long. Both limits are themselves allowed.
Result<long long> WholeNumber(const std::string& text, const std::string& option, long long low,
                              long long high) {
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return Error{option + " takes a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + text + "\""};
    return value;
}

// One option: the commands that take it (none: every command), and what it does with its value
// (no value for a flag).
struct Option {
    std::set<std::string> commands;
    bool takesValue = true;
    // For a flag the string is empty and carries no meaning.
    std::function<Status(GameOptions&, const std::string&)> read;
};

// The member pointer lets one builder serve any optional string field. An option given twice
// simply overwrites, so the last value wins.
Option Text(std::set<std::string> commands, std::optional<std::string> GameOptions::*field) {
    return {std::move(commands), true, [field](GameOptions& o, const std::string& v) -> Status {
                o.*field = v;
                return platform::Ok{};
            }};
}

// The empty command set makes the option common, which also tells TakeCommand to step over it and
// its value.
Option Path(std::optional<std::filesystem::path> GameOptions::*field) {
    return {{}, true, [field](GameOptions& o, const std::string& v) -> Status {
                o.*field = v;
                return platform::Ok{};
            }};
}

// Give a flag at least one command. TakeCommand skips two words for an option with an empty set,
// so a common flag would swallow the word after it.
Option Flag(std::set<std::string> commands, bool GameOptions::*field) {
    return {std::move(commands), false, [field](GameOptions& o, const std::string&) -> Status {
                o.*field = true;
                return platform::Ok{};
            }};
}

// The closure keeps `name` as a bare pointer, so it has to outlive the table; a string literal
// does.
Option Size(std::set<std::string> commands, const char* name,
            std::function<void(GameOptions&, platform::ScreenSize)> set) {
    return {std::move(commands), true, [name, set](GameOptions& o, const std::string& v) -> Status {
                auto size = ParseScreenSize(v);
                if (!size)
                    return Error{std::string(name) + " takes WxH, for example 720x1280, not \"" +
                                 v + "\""};
                set(o, *size);
                return platform::Ok{};
            }};
}

const std::map<std::string, Option>& Options() {
    // The empty string in these sets is the command TakeCommand returns when no command word was
    // found. It is an ordinary member here, unlike an empty set, which means a common option.
    const std::set<std::string> run = {"headless", "window", "", "preview"};
    const std::set<std::string> window = {"window", ""};
    static const std::map<std::string, Option> options = {
        {"--data-dir", Path(&GameOptions::dataDir)},
        {"--assets", Path(&GameOptions::assets)},
        {"--settings", Path(&GameOptions::settings)},
        {"--language",
         {{},
          true,
          [](GameOptions& o, const std::string& v) -> Status {
              if (v != "en" && v != "ko")
                  return Error{"--language takes en or ko, not \"" + v + "\""};
              o.language = v;
              return platform::Ok{};
          }}},
        {"--seed",
         {{},
          true,
          [](GameOptions& o, const std::string& v) -> Status {
              // Being unsigned and 32 bits wide, this refuses "-1" as well as 4294967296, with no
              // separate range check.
              std::uint32_t seed = 0;
              auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
              if (ec != std::errc() || end != v.data() + v.size())
                  return Error{"--seed takes a whole number, not \"" + v + "\""};
              o.seed = seed;
              return platform::Ok{};
          }}},
        {"--script", Text(run, &GameOptions::script)},
        {"--demo", Flag({"headless"}, &GameOptions::demo)},
        {"--screen", Size(run, "--screen", [](GameOptions& o, auto s) { o.screen = s; })},
        {"--size", Size(window, "--size", [](GameOptions& o, auto s) { o.size = s; })},
        {"--fps",
         {{"headless"},
          true,
          [](GameOptions& o, const std::string& v) -> Status {
              auto fps = WholeNumber(v, "--fps", 1, 1000);
              if (!fps) return fps.error();
              o.fps = static_cast<int>(*fps);
              return platform::Ok{};
          }}},
        {"--max-frames",
         {{"headless"},
          true,
          [](GameOptions& o, const std::string& v) -> Status {
              // Zero is accepted here, unlike for --fps and --games. The upper end is
              // 1099511627776.
              auto frames = WholeNumber(v, "--max-frames", 0, 1LL << 40);
              if (!frames) return frames.error();
              o.maxFrames = *frames;
              return platform::Ok{};
          }}},
        {"--timeout",
         {{"headless"},
          true,
          [](GameOptions& o, const std::string& v) -> Status {
              double seconds = 0;
              auto [end, ec] = platform::from_chars(v.data(), v.data() + v.size(), seconds);
              // Written as !(seconds > 0) so that NaN is refused too; `seconds <= 0` would let it
              // through. The cap of 1e6 keeps out infinity and holds the milliseconds below to at
              // most 1e9.
              if (ec != std::errc() || end != v.data() + v.size() || !(seconds > 0) ||
                  seconds > 1e6)
                  return Error{"--timeout takes a number of seconds above 0, not \"" + v + "\""};
              // Rounded up, so that a tiny positive value does not become 0: 0.0004 seconds is 0.4
              // ms and is stored as 1 ms.
              o.timeout =
                  std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
              return platform::Ok{};
          }}},
        {"--trace", Text(window, &GameOptions::trace)},
        {"--audio-out", Text({"headless", "window", ""}, &GameOptions::audioOut)},
        {"--watch", Text(window, &GameOptions::watch)},
        {"--chart", Text({"simulate", "replay"}, &GameOptions::chart)},
        {"--track", Text({"simulate"}, &GameOptions::track)},
        {"--replay", Text({"simulate"}, &GameOptions::replay)},
        {"--autoplay", Flag({"simulate"}, &GameOptions::autoplay)},
        {"--cleared-before", Flag({"simulate"}, &GameOptions::clearedBefore)},
        {"--title", Text({"import"}, &GameOptions::title)},
        {"--artist", Text({"import"}, &GameOptions::artist)},
        {"--games",
         {{"soak"},
          true,
          [](GameOptions& o, const std::string& v) -> Status {
              auto games = WholeNumber(v, "--games", 1, 1000000);
              if (!games) return games.error();
              o.games = static_cast<int>(*games);
              return platform::Ok{};
          }}},
    };
    return options;
}

} // namespace

// Splits at the first x, and both parts must be whole numbers to their end. "720x1280" gives 720
// and 1280; "720x" fails on its empty second part, and "1x2x3" because "2x3" is not a number.
std::optional<platform::ScreenSize> ParseScreenSize(const std::string& text) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    int width = 0, height = 0;
    auto side = [](std::string_view part, int& out) {
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
        return ec == std::errc() && end == part.data() + part.size() && out >= 1 && out <= 16384;
    };
    std::string_view all(text);
    if (!side(all.substr(0, x), width) || !side(all.substr(x + 1), height)) return std::nullopt;
    return platform::ScreenSize{width, height};
}

// With --seed 5 headless --fps 60 the first two words are skipped, "headless" is returned, and
// --seed 5 --fps 60 stays in `args`. With --fps 60 first, "" is returned and `args` is left as it
// was.
std::string TakeCommand(std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto found = Options().find(args[i]);
        // Stepping over exactly one value is right because the common options in the table all
        // take one.
        if (found != Options().end() && found->second.commands.empty()) {
            ++i; // the common option's value
            continue;
        }
        // --version and --help count as command words in spite of their dashes. Any other dashed
        // word ends the search, even an unknown one, which ParseGameOptions then reports by name.
        if (args[i].rfind("--", 0) == 0 && args[i] != "--version" && args[i] != "--help") return "";
        std::string command = args[i];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        return command;
    }
    return "";
}

// Stops at the first error, so the caller gets either complete options or one message.
Result<GameOptions> ParseGameOptions(const std::string& command,
                                     const std::vector<std::string>& args) {
    GameOptions options;
    options.command = command;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto found = Options().find(arg);
        if (found == Options().end()) {
            // Only these commands take words that are no option (files).
            if (arg.rfind("--", 0) == 0 ||
                (command != "replay" && command != "check-chart" && command != "import"))
                return Error{"unknown option " + arg};
            options.files.push_back(arg);
            continue;
        }
        const Option& option = found->second;
        // An option that belongs to another command is refused with the same words as one that
        // does not exist.
        if (!option.commands.empty() && !option.commands.contains(command))
            return Error{"unknown option " + arg};
        std::string value;
        if (option.takesValue) {
            // The next word is taken as it stands, even if it begins with a dash; `--script -`
            // relies on that.
            if (i + 1 >= args.size()) return Error{arg + " needs a value"};
            value = args[++i];
        }
        if (auto read = option.read(options, value); !read) return read.error();
    }
    // Checked after the loop because the two may come in either order.
    if (options.demo && options.script) return Error{"--demo and --script exclude each other"};
    return options;
}

// A folder given by --assets is returned without being looked at. The other candidates must hold a
// Data folder, so that an unrelated folder named assets is not chosen. The last fallback is not
// checked either.
fs::path FindAssetsFolder(const GameOptions& options) {
    if (options.assets) return *options.assets;
    fs::path here = ExecutableFolder();
    for (const fs::path& candidate : {here / "assets", here.parent_path() / "assets"}) {
        std::error_code ec;
        // With the error code, a candidate that cannot be examined counts as absent instead of
        // throwing.
        if (fs::is_directory(candidate / "Data", ec)) return candidate;
    }
    return fs::path(TAPLINE_SOURCE_DIR) / "assets";
}

// Here the folder only has to exist, whatever it holds.
fs::path FindGeneratedFolder() {
    fs::path here = ExecutableFolder();
    for (const fs::path& candidate : {here / "generated", here.parent_path() / "generated"}) {
        std::error_code ec;
        if (fs::is_directory(candidate, ec)) return candidate;
    }
    return fs::path(TAPLINE_BINARY_DIR) / "generated";
}

// A relative XDG_DATA_HOME is passed over as if it were unset, and HOME is tried next.
platform::Result<fs::path> PlayerDataFolder() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".local" / "share";
    else
        return Error{"neither XDG_DATA_HOME nor HOME is set: give --data-dir DIR"};
    fs::path folder = base / "tapline";
    std::error_code ec;
    // A folder that is already there is no error, and missing parents are made as well.
    fs::create_directories(folder, ec);
    if (ec)
        return Error{"cannot create the data folder " + folder.string() + " (" + ec.message() +
                     ")"};
    return folder;
}

// The first variable that is set and not empty decides, and its first two characters are the code:
// "ko_KR.UTF-8" gives "ko". "POSIX" is cut to "PO", which is why that is compared below.
std::string ChooseLanguage(const GameOptions& options) {
    if (options.language) return *options.language;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string code(value, std::min<std::size_t>(2, std::char_traits<char>::length(value)));
        if (code == "C" || code == "PO") return "en";
        return code;
    }
    return "en";
}

// mkdtemp replaces the six X in place, so it needs the string's own writable buffer. On failure
// the path stays empty, and a caller has to check path() before using it.
TemporaryFolder::TemporaryFolder(const std::string& tag) {
    std::string pattern = (fs::temp_directory_path() / ("tapline-" + tag + "-XXXXXX")).string();
    if (char* made = ::mkdtemp(pattern.data())) m_path = made;
}

// The error code keeps a failed removal from throwing out of the destructor. An empty path means
// that no folder was made.
TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    if (!m_path.empty()) fs::remove_all(m_path, ec);
}

// The data folder is the caller's choice and options.dataDir is not read here, so a run can be
// pointed at a temporary folder. The settings file is left at the engine's default unless one was
// given.
platform::EngineConfig MakeEngineConfig(const GameOptions& options, const fs::path& dataFolder) {
    platform::EngineConfig config;
    config.assets_folder = FindAssetsFolder(options);
    config.extra_asset_folders = {FindGeneratedFolder()};
    config.data_folder = dataFolder;
    config.seed = options.seed;
    if (options.settings) config.settings_file = *options.settings;
    return config;
}
