/*
 * Turns command-line flags, the environment and the executable's location into the folders,
 * language and engine settings that a run needs. TakeCommonOptions comes first: it fills the
 * CommonOptions that the asset lookup, the language choice and MakeEngineConfig then read. Both
 * folder lookups try beside the executable, then one level up, then a path fixed at build time.
 * The data folder is handed to MakeEngineConfig separately, so the caller decides between a given
 * folder, the player's own and a temporary one.
 */
#include "cli/options.h"

#include <charconv>
#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Resolves the Linux link to the running binary, so the result doesn't depend on where the command
// was started; the current folder is used only when the link can't be read.
fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

} // namespace

platform::Result<CommonOptions> TakeCommonOptions(std::vector<std::string>& args) {
    CommonOptions options;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves i onto the value, so the loop's own ++i then steps past it: for `--seed 7 x`, i
        // goes from 0 to 1 here and the next argument looked at is x. `arg` stays bound to the
        // flag.
        auto value = [&]() -> platform::Result<std::string> {
            if (i + 1 >= args.size()) return platform::Error{arg + " needs a value"};
            return args[++i];
        };
        if (arg == "--data-dir" || arg == "--assets" || arg == "--language" ||
            arg == "--settings" || arg == "--seed") {
            auto v = value();
            if (!v) return v.error();
            if (arg == "--data-dir") options.dataDir = *v;
            if (arg == "--assets") options.assets = *v;
            if (arg == "--settings") options.settings = *v;
            if (arg == "--language") {
                if (*v != "en" && *v != "ko")
                    return platform::Error{"--language takes en or ko, not \"" + *v + "\""};
                options.language = *v;
            }
            if (arg == "--seed") {
                std::uint32_t seed = 0;
                // Parsing must use up the whole text: "12x" stops at x and is refused, as are an
                // empty value, a minus sign and 4294967296, which doesn't fit 32 bits.
                auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), seed);
                if (ec != std::errc() || end != v->data() + v->size())
                    return platform::Error{"--seed takes a whole number, not \"" + *v + "\""};
                options.seed = seed;
            }
        } else {
            rest.push_back(arg);
        }
    }
    // Replaced only after every flag was accepted, so on an error the caller still has its full
    // list.
    args = std::move(rest);
    return options;
}

fs::path FindAssetsFolder(const CommonOptions& options) {
    if (options.assets) return *options.assets;
    fs::path here = ExecutableFolder();
    for (const fs::path& candidate : {here / "assets", here.parent_path() / "assets"}) {
        std::error_code ec;
        // Requires the Data subfolder, so an unrelated folder named assets is passed over. With ec
        // a missing path counts as false instead of throwing.
        if (fs::is_directory(candidate / "Data", ec)) return candidate;
    }
    return fs::path(TAPLINE_SOURCE_DIR) / "assets";
}

fs::path FindGeneratedFolder() {
    fs::path here = ExecutableFolder();
    for (const fs::path& candidate : {here / "generated", here.parent_path() / "generated"}) {
        std::error_code ec;
        if (fs::is_directory(candidate, ec)) return candidate;
    }
    return fs::path(TAPLINE_BINARY_DIR) / "generated";
}

// The player's own data folder: $XDG_DATA_HOME/tapline, else ~/.local/share/tapline.
platform::Result<fs::path> PlayerDataFolder() {
    fs::path base;
    // A relative or empty XDG_DATA_HOME is ignored and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".local" / "share";
    else
        return platform::Error{"neither XDG_DATA_HOME nor HOME is set: give --data-dir DIR"};
    fs::path folder = base / "tapline";
    std::error_code ec;
    // A folder that already exists is not an error here.
    fs::create_directories(folder, ec);
    if (ec)
        return platform::Error{"cannot create the data folder " + folder.string() + " (" +
                               ec.message() + ")"};
    return folder;
}

std::string ChooseLanguage(const CommonOptions& options) {
    if (options.language) return *options.language;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        // Keeps the first two characters of the first variable that isn't empty: ko_KR.UTF-8 gives
        // ko, and POSIX gives PO, hence that comparison.
        std::string code(value, std::min<std::size_t>(2, std::char_traits<char>::length(value)));
        if (code == "C" || code == "PO") return "en";
        return code;
    }
    return "en";
}

TemporaryFolder::TemporaryFolder(const std::string& tag) {
    // mkdtemp writes the final name over the X characters, so it needs a string it can modify. If
    // it fails, m_path stays empty.
    std::string pattern = (fs::temp_directory_path() / ("tapline-" + tag + "-XXXXXX")).string();
    if (char* made = ::mkdtemp(pattern.data())) m_path = made;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    if (!m_path.empty()) fs::remove_all(m_path, ec);
}

platform::EngineConfig MakeEngineConfig(const CommonOptions& options, const fs::path& dataFolder) {
    platform::EngineConfig config;
    config.assets_folder = FindAssetsFolder(options);
    config.extra_asset_folders = {FindGeneratedFolder()};
    config.data_folder = dataFolder;
    config.seed = options.seed;
    // Without --settings the config keeps its own default.
    if (options.settings) config.settings_file = *options.settings;
    return config;
}
