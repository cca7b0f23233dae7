/*
 * Fills the song list for the chosen tab. Each tab's method gathers pointers to records owned by
 * the catalogue into a new vector, hands it to ShowTab, which sets the empty hint and rebuilds the
 * scroll, and then shows or hides the add button. A tab is chosen by the player's toggle or, after
 * an import, by ShowMySong.
 */
#include "lobby/song_list_scroll.h"

#include <algorithm>

#include "audio/sound_manager.h"
#include "lobby/lobby_song_button.h"
#include "localisation/localizing_string_manager.h"
#include "platform/services/file_picker.h"
#include "player/player_data_manager.h"
#include "songs/game_data_manager.h"
#include "songs/song_import_queue.h"

void SongListScroll::start() {
    DynamicScroll<SongData*>::start();
    SetAllSongScroll();
    start_sequence(RefreshFirst());
}

platform::Sequence SongListScroll::RefreshFirst() {
    co_await platform::NextFrame();
    co_await platform::NextFrame();
    RefreshAllItem();
}

void SongListScroll::SongTapChange(platform::Toggle& toggle) {
    // The toggle being turned off reports its change too; without this check one tap would build
    // two lists and play the sound twice.
    if (!toggle.is_on()) return;
    const std::string& name = toggle.object().name();
    if (name == kTabAll) {
        SetAllSongScroll();
    } else if (name == kTabFavorite) {
        SetFavoriteSongScroll();
    } else if (name == kTabMySongs) {
        SetMySongScroll();
    }
    SoundManager::Instance().PlaySFX("sfx_button");
}

void SongListScroll::SetAllSongScroll() {
    std::vector<SongData*> songs;
    const auto& catalogue = GameDataManager::Instance().songDataList;
    songs.reserve(catalogue.size());
    for (const auto& song : catalogue)
        if (!song->IsMySong()) songs.push_back(song.get());
    ShowTab(std::move(songs), updateSoon, nullptr);
    ShowAddSongsButton(false);
}

void SongListScroll::SetMySongScroll() {
    std::vector<SongData*> songs;
    for (const auto& song : GameDataManager::Instance().songDataList)
        if (song->IsMySong() && !song->mySongRemoved) songs.push_back(song.get());
    // By title, songs imported in this run among the others.
    std::stable_sort(songs.begin(), songs.end(), [](const SongData* a, const SongData* b) {
        // Songs with equal titles keep their catalogue order, as the sort is stable.
        return a->mySongTitle < b->mySongTitle;
    });
    // Where songs can be dropped on the window or picked in the browser, the hint says how.
    const bool dropped = engine().module<SongImportQueue>().can_import();
    const bool picker = engine().module<platform::FilePickerModule>().available();
    // The extra room applies only while this tab is set up. With a padding of 20 and a room of 100
    // the list is built with 120 and the field returns to 20; left unrestored, the next visit
    // would use 220.
    const float padding = padding_bottom;
    if (picker) padding_bottom += addSongsRoom;
    // The picker's hint wins where both ways of adding songs exist.
    ShowTab(std::move(songs), nullptr,
            picker    ? "Lobby_MySongs_Empty_Pick"
            : dropped ? "Lobby_MySongs_Empty_Drop"
                      : "Lobby_MySongs_Empty");
    padding_bottom = padding;
    ShowAddSongsButton(picker);
}

void SongListScroll::PickSongs() {
    engine().module<platform::FilePickerModule>().open();
}

void SongListScroll::ShowAddSongsButton(bool shown) {
    if (platform::Button* button = addSongsButton.get())
        if (button->object().active_self() != shown) button->object().set_active(shown);
}

void SongListScroll::ShowMySong(int id) {
    // Turned on without notifying, so SongTapChange does not run: the list is built once, by the
    // call below, and no button sound plays.
    if (platform::Toggle* tab = tabMySongs.get(); tab && !tab->is_on())
        tab->set_is_on(true, platform::Notify::No);
    SetMySongScroll();
    if (!dataList) return;
    // The scroll needs the position in the sorted list, not the id: a song with id 240 in fourth
    // place is reached by index 3. If the id is not in the list, the scroll is not moved.
    for (std::size_t i = 0; i < dataList->size(); ++i)
        if ((*dataList)[i] && (*dataList)[i]->id == id)
            MoveScrollByIndex(static_cast<int>(i), false, 0, MoveScrollIndexType::Center);
}

void SongListScroll::SetFavoriteSongScroll() {
    GameDataManager& catalogue = GameDataManager::Instance();
    PlayerDataManager& player = PlayerDataManager::Instance();
    std::vector<SongData*> favourites;
    const int count = static_cast<int>(catalogue.songDataList.size());
    // Walks ids from 0 up to the catalogue's size, so favourites appear in id order; an id without
    // a song is skipped.
    for (int id = 0; id < count; ++id)
        if (player.GetSongUserData(id).isFavorite)
            if (SongData* song = catalogue.GetSong(id)) favourites.push_back(song);
    ShowTab(std::move(favourites), nullptr, "Lobby_Favorite_Empty");
    ShowAddSongsButton(false);
}

void SongListScroll::ShowTab(std::vector<SongData*> songs, platform::TemplateRef trailing,
                             const char* emptyHintKey) {
    if (platform::Text* hint = emptyHint.get()) {
        // Decided before the list is moved into SetScroll below, after which `songs` no longer
        // tells whether it was empty. A null key means no hint, even for an empty list.
        const bool shown = songs.empty() && emptyHintKey;
        if (shown) LocalizingStringManager::Instance().SetLangValue(*hint, emptyHintKey, false);
        if (hint->object().active_self() != shown) hint->object().set_active(shown);
    }
    SetScroll(std::move(songs), lobbySongButtonPrefab, trailing, nullptr);
}

LobbySongButton* SongListScroll::GetLobbySongButtonById(int id) const {
    // Compares `id` with a row's place in the data, not with the song's own id, and the two can
    // differ on a sorted or filtered tab. A view that is not a song row gives null.
    for (const auto& handle : items)
        if (Item* view = handle.get(); view && view->index == id)
            return dynamic_cast<LobbySongButton*>(view);
    return nullptr;
}
