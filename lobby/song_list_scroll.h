#pragma once
// The lobby's song list: the catalogue, the player's favourites, or the player's own songs (those
// imported from outside), as a vertical list of song rows. The tab toggles "TabAll",
// "TabFavorite" and "TabMySongs" switch between them.

#include "lobby/dynamic_scroll.h"
#include "platform/sequence.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "songs/song_data.h"

class LobbySongButton;

class SongListScroll : public DynamicScroll<SongData*> {
public:
    static constexpr const char* kTabAll = "TabAll";
    static constexpr const char* kTabFavorite = "TabFavorite";
    static constexpr const char* kTabMySongs = "TabMySongs";

    platform::TemplateRef lobbySongButtonPrefab = nullptr; // the row template
    platform::TemplateRef updateSoon = nullptr; // after the last song of the all-songs tab
    // A line over the list shown while a tab has no songs, telling the player how to fill it.
    platform::Handle<platform::Text> emptyHint;
    // Shown on the My songs tab where the device has a file picker: opens it. It floats over
    // the list's end, which leaves `addSongsRoom` more below its last row for it.
    platform::Handle<platform::Button> addSongsButton;
    float addSongsRoom = 0;
    platform::Handle<platform::Toggle> tabMySongs;

    // Bound to both tabs' value changes; only the tab that turned on acts.
    void SongTapChange(platform::Toggle& toggle);
    void SetAllSongScroll();
    void SetFavoriteSongScroll();
    void SetMySongScroll();
    // The device's file picker, for songs to import (see addSongsButton).
    void PickSongs();
    // The My songs tab, turned on, with the song `id` in the middle of the list (a song just
    // imported).
    void ShowMySong(int id);
    // The row now showing data index `id`, or none when it lies outside the recycled window.
    LobbySongButton* GetLobbySongButtonById(int id) const;
    // Shows `songs` as the tab's list; when there are none, the empty hint says `emptyHintKey`.
    void ShowTab(std::vector<SongData*> songs, platform::TemplateRef trailing,
                 const char* emptyHintKey);
    // Redraws every row two frames after the list is built, once the other lobby components
    // have caught up (the music playing, the unlock state).
    platform::Sequence RefreshFirst();

protected:
    void start() override;

private:
    void ShowAddSongsButton(bool shown);
};
