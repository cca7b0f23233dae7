#pragma once
// Who this device is on one score server: the key it made for itself, the name it registered
// with the key, and the id the server gave back. Kept in "online/identity.json" in the data
// folder, a folder only this user may read; the key is never traced, logged or shown, and it
// goes nowhere but the server's Authorization header.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.h"

struct DeviceIdentity {
    std::string server;
    std::string name;
    std::string key;
    std::string player; // empty until the server has registered the key
};

// 48 characters of A-Z a-z 0-9 - _ from the system's random source: 288 bits.
std::string MakeDeviceKey();

// Nothing when the file is missing; an error names the file when it cannot be read as one.
platform::Result<std::optional<DeviceIdentity>>
LoadDeviceIdentity(const std::filesystem::path& file);
platform::Status SaveDeviceIdentity(const std::filesystem::path& file,
                                    const DeviceIdentity& identity);
