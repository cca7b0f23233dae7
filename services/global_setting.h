#pragma once
// Class-wide settings: the frame rate and the configuration read from "config.json.android".

#include <string>
#include <vector>

#include "platform/json_record.h"

struct ConfigJson {
    std::string AppContentVersion = "1.0.0";
    std::string AppVersion = "1.0.0";
    int AppVersionCode = 0;
    int AppVersionNumber = 100000;
    TAPLINE_RECORD(ConfigJson, AppContentVersion, AppVersion, AppVersionCode, AppVersionNumber)
};

class GlobalSetting {
public:
    static inline ConfigJson ConfigData{};
    static constexpr int FPS = 50;

    // Reads the configuration through the running engine's resources; without one, or when it
    // cannot be read, the defaults stay (a reason goes to stderr for a file that is broken).
    static void LoadConfigData();
    // Parses configuration text; the three derived fields are always recomputed.
    static platform::Result<ConfigJson> ParseConfig(const std::string& text,
                                                    const std::string& where);
    static int StringToVersionNumber(const std::string& version);
    static int StringArrayToVersionNumber(const std::vector<std::string>& splitVersion);
};

class DebugX {
public:
    // Diagnostic lines of the services; this build writes nothing.
    static void Log(const std::string&) {}
};
