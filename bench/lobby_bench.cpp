// Lobby: the whole lobby frame while its song list, holding a 10,000-song catalogue, scrolls by
// one row per frame (so a row view is recycled and redrawn every frame), with the heap
// allocations of those frames; the lobby opened anew and scrolled with a 100,000-song
// catalogue; the recycling scroll list alone with the plainest item view; and the frame of a
// preview tap on a shipped song heard for the first time in the run.
//
//   tapline_bench --benchmark_filter=Lobby --benchmark_min_time=2
//
// music_on_device/0: no song's music is on the device (a fresh install); /1: all of it is.
// Counters: median_frame_us (median of the frames' wall times), max_frame_us, frames_over_1ms,
// allocs_per_frame, views (the most row views that existed at once) against most_views
// (itemCountInContentRect).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "allocation_counter.h"
#include "app/scene_control_manager.h"
#include "audio/sound_lists.h"
#include "audio/sound_manager.h"
#include "lobby/dynamic_scroll.h"
#include "lobby/lobby_song_button.h"
#include "lobby/song_list_scroll.h"
#include "localisation/localizing_string_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/local/local_services.h"
#include "platform/ui/ui.h"
#include "popups/popup_manager.h"
#include "scenes/application.h"
#include "songs/game_data_manager.h"

namespace {

using namespace platform;

constexpr int kSongs = 10000;

std::filesystem::path TempFolder(const char* tag) {
    auto folder = std::filesystem::temp_directory_path() /
                  (std::string("tapline-bench-") + tag + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

// Frame times and allocations of the frames run through it.
struct FrameMeter {
    std::vector<double> micros;
    std::uint64_t allocations = 0;

    explicit FrameMeter(benchmark::State& state) {
        micros.reserve(static_cast<std::size_t>(state.max_iterations));
    }
    template <class F>
    void frame(F&& run) {
        auto begin = std::chrono::steady_clock::now();
        std::uint64_t before = tapline::bench::allocation_count();
        run();
        allocations += tapline::bench::allocation_count() - before;
        auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    void report(benchmark::State& state, const std::string& prefix = "") {
        if (micros.empty()) return;
        auto middle = micros.begin() + static_cast<std::ptrdiff_t>(micros.size() / 2);
        std::nth_element(micros.begin(), middle, micros.end());
        state.counters[prefix + "median_frame_us"] = *middle;
        state.counters[prefix + "max_frame_us"] = *std::max_element(micros.begin(), micros.end());
        state.counters[prefix + "frames_over_1ms"] = static_cast<double>(
            std::count_if(micros.begin(), micros.end(), [](double us) { return us > 1000; }));
        state.counters[prefix + "allocs_per_frame"] =
            static_cast<double>(allocations) / static_cast<double>(micros.size());
    }
};

// The application on the headless backend, in its lobby, with a catalogue of `kSongs` songs
// (titles in the localisation table, as a real catalogue has them). With MusicOnDevice::Yes
// every song's music counts as on the device (shipped or downloaded); with No none does, as on
// a fresh install, where each row redraw asks the device's music cache.
enum class MusicOnDevice { No, Yes };
// The bench catalogue of `kSongs` songs, or the game's own.
enum class Catalogue { Bench, Shipped };

struct LobbyRig {
    std::filesystem::path data = TempFolder("lobby");
    std::unique_ptr<Engine> engine;
    FrameInput input;
    SongListScroll* list = nullptr;

    // With `opening`, the catalogue is in place before the first lobby, and the frames of the
    // change into it (and the 100 after) are measured there.
    explicit LobbyRig(MusicOnDevice music, Catalogue catalogue = Catalogue::Bench,
                      int songs = kSongs, FrameMeter* opening = nullptr) {
        EngineConfig config;
        config.assets_folder = std::filesystem::path(TAPLINE_SOURCE_DIR) / "assets";
        config.extra_asset_folders = {std::filesystem::path(TAPLINE_BINARY_DIR) / "generated"};
        config.data_folder = data;
        auto device = std::make_unique<HeadlessDevice>();
        device->set_keep_trace(false); // a kept trace grows without end
        engine = std::make_unique<Engine>(std::move(device), config);
        install_local_services(*engine);
        if (!StartApplication(*engine)) return;
        if (!opening) EnterLobby(nullptr);
        if (catalogue == Catalogue::Shipped) return;

        SongSheet sheet;
        LocalizingStringManager& texts = LocalizingStringManager::Instance();
        for (int id = 0; id < songs; ++id) {
            SongSheetData row;
            row.id = id;
            row.name = "BenchSong" + std::to_string(id);
            row.unlocktype = static_cast<UnlockType>(id % 3);
            row.price = row.unlocktype == UnlockType::Jewel ? 30 : 2;
            row.tier = 1 + id % 5;
            sheet.dataArray.push_back(row);
            texts.dicStringByKey["SongInfo_" + std::to_string(id)] =
                "Bench Song Number " + std::to_string(id);
        }
        GameDataManager::Instance().SetSongData(sheet);
        if (music == MusicOnDevice::Yes) {
            AudioClipRef clip = AudioClip::make("bench", 2, 44100, std::vector<float>(2, 0.0f));
            for (auto& song : GameDataManager::Instance().songDataList)
                song->songClip = clip;
        }
        if (opening) {
            // Shipped music is loaded on its first play, a cost of its own that does not grow
            // with the catalogue: it is paid here, before.
            std::vector<std::string> shipped;
            for (const auto& [name, path] : MusicList::Instance().listMusicPath)
                shipped.push_back(name);
            for (const std::string& name : shipped)
                (void)MusicList::Instance().GetMusic(name);
            EnterLobby(opening);
        }
        if (Object* view = engine->find_object("Canvas/Lobby/SongList"))
            list = view->get_component<SongListScroll>();
        if (list && !opening) list->SetAllSongScroll();
        frame();
    }
    void EnterLobby(FrameMeter* meter) {
        for (int i = 0; i < 2000 && !InLobby(); ++i)
            meter ? meter->frame([&] { frame(); }) : frame();
        for (int i = 0; meter && i < 100; ++i)
            meter->frame([&] { frame(); });
        PopupManager::Instance().CloseAllPopup(); // the first-run tutorial
    }
    ~LobbyRig() {
        engine.reset();
        std::filesystem::remove_all(data);
    }
    bool InLobby() const {
        return engine->active_scene() && engine->active_scene()->name() == "Lobby" &&
               !SceneControlManager::Instance().loadSceneCoroutine.running();
    }
    void frame() {
        engine->settle_background_work();
        engine->run_frame(input, 1.0 / 50.0);
    }
};

// Moves the list's content one row pitch a frame, down to the end and back up again.
class RowStepper {
public:
    explicit RowStepper(DynamicScroll<SongData*>& scroll) : m_list(scroll) {
        m_pitch = scroll.itemSize.y + scroll.resultSpacing_Y;
        m_end = scroll.content()->size().y - scroll.view_rect()->size().y;
    }
    void step() {
        RectTransform& content = *m_list.content();
        Vec2 at = content.anchored_position();
        if (at.y + m_direction * m_pitch > m_end || at.y + m_direction * m_pitch < 0)
            m_direction = -m_direction;
        content.set_anchored_position({at.x, at.y + m_direction * m_pitch});
    }

private:
    DynamicScroll<SongData*>& m_list;
    float m_pitch = 0;
    float m_end = 0;
    float m_direction = 1;
};

void BM_LobbySongListScroll(benchmark::State& state) {
    LobbyRig rig(state.range(0) == 1 ? MusicOnDevice::Yes : MusicOnDevice::No);
    if (!rig.list) {
        state.SkipWithError("no lobby song list");
        return;
    }
    RowStepper stepper(*rig.list);
    for (int i = 0; i < 300; ++i) { // warm: pools, label buffers, animation parameters
        stepper.step();
        rig.frame();
    }
    FrameMeter meter(state);
    std::size_t views = 0;
    for (auto _ : state) {
        stepper.step();
        meter.frame([&] { rig.frame(); });
        views = std::max(views, rig.list->items.size());
    }
    meter.report(state);
    state.counters["views"] = static_cast<double>(views);
    state.counters["most_views"] = rig.list->itemCountInContentRect;
    state.counters["songs"] = rig.list->DataCount();
}
BENCHMARK(BM_LobbySongListScroll)->ArgName("music_on_device")->Arg(0)->Arg(1);

// A 100,000-song catalogue on a fresh install: the first lobby of the run ("first_" counters:
// the change from the title into it and the 100 frames after, the shipped music decoded
// before), the lobby opened again ("open_"), and its list scrolled by a row a frame
// ("scroll_").
void BM_LobbyLargeCatalogue(benchmark::State& state) {
    constexpr int kLargeCatalogue = 100000;
    FrameMeter first(state), opening(state), scrolling(state);
    LobbyRig rig(MusicOnDevice::No, Catalogue::Bench, kLargeCatalogue, &first);
    if (!rig.list) {
        state.SkipWithError("no lobby song list");
        return;
    }
    for (auto _ : state) {
        SceneControlManager::Instance().LoadSceneAsync(SceneType::Lobby, LoadingType::Fade_Default,
                                                       0);
        for (int i = 0; i < 2000; ++i) {
            opening.frame([&] { rig.frame(); });
            if (i > 0 && rig.InLobby()) break;
        }
        for (int i = 0; i < 100; ++i) // the frames right after the change
            opening.frame([&] { rig.frame(); });
        rig.list =
            rig.engine->find_object("Canvas/Lobby/SongList")->get_component<SongListScroll>();
        RowStepper stepper(*rig.list);
        for (int i = 0; i < 3000; ++i) {
            stepper.step();
            scrolling.frame([&] { rig.frame(); });
        }
    }
    first.report(state, "first_");
    opening.report(state, "open_");
    scrolling.report(state, "scroll_");
    state.counters["songs"] = rig.list->DataCount();
}
BENCHMARK(BM_LobbyLargeCatalogue)->Iterations(3)->Unit(benchmark::kMillisecond);

// The list machinery alone: a plain engine, the lobby's list geometry, an item that only keeps
// its number.
struct PlainCell : DynamicScrollItem<int> {};

void BM_LobbyDynamicScrollRecycle(benchmark::State& state) {
    std::filesystem::path data = TempFolder("scroll");
    {
        EngineConfig config;
        config.data_folder = data;
        Engine engine(std::make_unique<HeadlessDevice>(), config);
        engine.register_template("Cell", [](Object& root) {
            rect_transform(root).set_size_delta({680, 180});
            root.add_component<PlainCell>();
        });
        engine.begin_build();
        Object& canvas = engine.create_object("Canvas");
        rect_transform(canvas);
        canvas.add_component<Canvas>();
        canvas.add_component<CanvasScaler>().set_reference_resolution({720, 1280});
        Object& view = engine.create_object("List", &canvas);
        rect_transform(view).set_size_delta({680, 870});
        auto& list = view.add_component<DynamicScroll<int>>();
        list.contentCornerPos = ScrollContentPos::Up_Center;
        list.spacing_Y = 16;
        Object& content = engine.create_object("Content", &view);
        list.set_content(&rect_transform(content));
        engine.end_build();
        std::vector<int> values(kSongs);
        for (int i = 0; i < kSongs; ++i)
            values[static_cast<std::size_t>(i)] = i;
        list.SetScroll(std::move(values), *engine.find_template("Cell"));
        FrameInput input;
        float pitch = list.itemSize.y + list.resultSpacing_Y;
        float end = content.get_component<RectTransform>()->size().y - 870;
        float y = 0, direction = 1;
        auto frame = [&] {
            if (y + direction * pitch > end || y + direction * pitch < 0) direction = -direction;
            y += direction * pitch;
            list.content()->set_anchored_position({0, y});
            engine.run_frame(input, 1.0 / 50.0);
        };
        for (int i = 0; i < 100; ++i)
            frame();
        FrameMeter meter(state);
        for (auto _ : state)
            meter.frame(frame);
        meter.report(state);
        state.counters["views"] = static_cast<double>(list.items.size());
    }
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_LobbyDynamicScrollRecycle);

// A preview tap on a shipped song's record panel, the first time the run hears that song: the
// tap's frame, from the tap to the end of the frame that starts the music. Each iteration is a
// fresh application in its lobby (not timed), the songs taken in turn.
void BM_LobbyPreviewTap(benchmark::State& state) {
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            LobbyRig rig(MusicOnDevice::No, Catalogue::Shipped);
            std::vector<int> shipped;
            for (const auto& song : GameDataManager::Instance().songDataList)
                if (MusicList::Instance().HasMusic(song->name)) shipped.push_back(song->id);
            const int id = shipped.at(static_cast<std::size_t>(turn++) % shipped.size());
            auto* list =
                rig.engine->find_object("Canvas/Lobby/SongList")->get_component<SongListScroll>();
            list->MoveScrollByIndex(id, false, 0, MoveScrollIndexType::Center);
            for (int i = 0; i < 5; ++i)
                rig.frame();
            LobbySongButton* row = list->GetLobbySongButtonById(id);
            state.ResumeTiming();
            row->OnClickSongPlayButton();
            rig.frame();
            state.PauseTiming();
            if (SoundManager::Instance().GetPlayingMusicClipName().empty())
                state.SkipWithError("the preview did not start");
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LobbyPreviewTap)->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace
