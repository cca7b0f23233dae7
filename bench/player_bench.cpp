// The player record at a save point: writing the text of a record with 200 songs, and the whole
// save (text, store file, the previous good copy, two flushes to disk) that runs on the main
// thread when the application goes to the background.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "platform/engine.h"
#include "platform/headless/headless_device.h"
#include "player/player_data_manager.h"

namespace {

void FillRecord(UserData& record) {
    record.jewel = 12345;
    record.totalPlayCount = 321;
    auto& songs = record.SongUserData(200);
    for (std::size_t i = 0; i < songs.size(); ++i) {
        songs[i].bestScore = static_cast<int>(100000 + i);
        songs[i].bestRankList = {GameRank::S, GameRank::A, GameRank::B, GameRank::C};
        songs[i].clearCount = 12;
        songs[i].isOpened = true;
    }
}

void BM_PlayerRecordText(benchmark::State& state) {
    UserData record;
    FillRecord(record);
    for (auto _ : state)
        benchmark::DoNotOptimize(user_data_to_text(record));
}
BENCHMARK(BM_PlayerRecordText)->Unit(benchmark::kMicrosecond);

void BM_PlayerSaveUserData(benchmark::State& state) {
    std::random_device rd;
    auto folder =
        std::filesystem::temp_directory_path() / ("tapline-bench-player-" + std::to_string(rd()));
    {
        auto device = std::make_unique<platform::HeadlessDevice>();
        device->set_keep_trace(false);
        platform::EngineConfig config;
        config.data_folder = folder;
        platform::Engine engine(std::move(device), config);
        auto& manager = engine.create_object("Player").add_component<PlayerDataManager>();
        FillRecord(manager.userData);
        for (auto _ : state)
            manager.SaveUserData();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PlayerSaveUserData)->Unit(benchmark::kMillisecond);

} // namespace
