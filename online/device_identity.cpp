/*
 * Makes the device's random key and keeps it with its server, name and player id in a small JSON
 * file. Loading tells three outcomes apart: no file, a file that breaks the format, and a complete
 * identity. Saving writes the same four fields that loading demands, so a change to one side needs
 * the other.
 */
#include "online/device_identity.h"

#include <nlohmann/json.hpp>
#include <random>
#include <system_error>

#include "platform/preferences.h"
#include "platform/resources.h"

namespace fs = std::filesystem;

std::string MakeDeviceKey() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::random_device random;
    std::string key;
    key.reserve(48);
    while (key.size() < 48) {
        // Each draw gives five characters, from shifts 0, 6, 12, 18 and 24. Nine draws make 45,
        // and the tenth stops after three. The alphabet has 64 characters, so the mask 63 reaches
        // each of them equally.
        const unsigned bits = random();
        for (int shift = 0; shift + 6 <= 30 && key.size() < 48; shift += 6)
            key += kAlphabet[(bits >> shift) & 63];
    }
    return key;
}

platform::Result<std::optional<DeviceIdentity>> LoadDeviceIdentity(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return std::optional<DeviceIdentity>{};
    auto text = platform::read_file(file, 4096);
    if (!text) return text.error();
    // With exceptions off, malformed text becomes a discarded value, which fails the object test
    // below.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    const std::string where = file.string();
    if (!json.is_object()) return platform::make_error(where, "not a JSON object");
    DeviceIdentity identity;
    for (auto [key, field] :
         {std::pair{"server", &identity.server}, std::pair{"name", &identity.name},
          std::pair{"key", &identity.key}, std::pair{"player", &identity.player}}) {
        auto found = json.find(key);
        // An empty text passes, so an identity saved before its registration loads with player "".
        if (found == json.end() || !found->is_string())
            return platform::make_error(where, std::string("\"") + key + "\" is not a text");
        *field = found->get<std::string>();
    }
    if (identity.key.size() < 32 || identity.key.size() > 128)
        return platform::make_error(where, "the device key is not 32 to 128 characters");
    return std::optional<DeviceIdentity>{identity};
}

platform::Status SaveDeviceIdentity(const fs::path& file, const DeviceIdentity& identity) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // The key is the player's password on the server: no one else on the machine reads it.
    fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
    const nlohmann::ordered_json json{{"server", identity.server},
                                      {"name", identity.name},
                                      {"key", identity.key},
                                      {"player", identity.player}};
    return platform::write_file_atomically(file, json.dump());
}
