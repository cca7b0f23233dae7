#pragma once
// Options shared by the commands of the `tapline` executable.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/result.h"

struct CommonOptions {
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> assets;
    std::optional<std::string> language;
    std::optional<std::filesystem::path> settings;
    std::uint32_t seed = 0;
};

// Reads the common options out of `args`, leaving the others in order. Fails on a bad value.
platform::Result<CommonOptions> TakeCommonOptions(std::vector<std::string>& args);

// Where the assets are: --assets, else next to the executable, else the source tree.
std::filesystem::path FindAssetsFolder(const CommonOptions& options);
// Where generated sounds and music are: next to the executable, else the build tree.
std::filesystem::path FindGeneratedFolder();
// The player's own data folder: $XDG_DATA_HOME/tapline, else ~/.local/share/tapline (made
// when missing).
platform::Result<std::filesystem::path> PlayerDataFolder();
// --language, else the device language from the environment ("en" when unknown).
std::string ChooseLanguage(const CommonOptions& options);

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

platform::EngineConfig MakeEngineConfig(const CommonOptions& options,
                                        const std::filesystem::path& dataFolder);
