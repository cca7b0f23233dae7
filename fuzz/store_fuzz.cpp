// A data folder whose store file holds the input (and, after a line "----prev----", the
// previous good copy): the store opens whatever the files hold, setting bad ones aside; the
// player record comes out of it as well as it can; and after a save the next run finds a sound
// store with the same record, and the text it could not read still kept.

#include <fstream>

#include "fuzz_support.h"
#include "platform/preferences.h"
#include "player/stored_user_data.h"

namespace {

void write(const std::filesystem::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_readers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const fs::path folder = fuzz::scratch_folder() / "store";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    std::string_view text = fuzz::text(data, size);
    constexpr std::string_view kPrevious = "\n----prev----\n";
    const fs::path file = folder / platform::Preferences::kFileName;
    if (auto split = text.find(kPrevious); split != std::string_view::npos) {
        write(fs::path(file.string() + ".prev"), text.substr(split + kPrevious.size()));
        text = text.substr(0, split);
    }
    write(file, text);

    StoredUserData loaded;
    {
        // Closed before the next run opens the folder, as a run ends before the next starts.
        platform::Preferences store(folder);
        loaded = LoadStoredUserData(store);
        store.set_string("UserData", user_data_to_text(loaded.record));
        FUZZ_CHECK(store.save().ok());
    }

    platform::Preferences next(folder);
    FUZZ_CHECK(next.load_warnings().empty());
    StoredUserData reloaded = LoadStoredUserData(next);
    FUZZ_CHECK(reloaded.warning.empty());
    reloaded.record.isFirstPlay = loaded.record.isFirstPlay;
    FUZZ_CHECK(reloaded.record == loaded.record);
    if (!loaded.warning.empty()) FUZZ_CHECK(next.has_key("UserData.corrupt"));
    return 0;
}
