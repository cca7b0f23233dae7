/*
 * Asks about one of the player's own songs and, once confirmed, deletes its folder and refreshes
 * the lobby's list. SetData stores the song id, and RemoveSong looks the song up again by it.
 */
#include "popups/lobby/popup_remove_song.h"

#include <cstdio>
#include <filesystem>

#include "lobby/lobby_manager.h"
#include "lobby/song_list_scroll.h"
#include "localisation/localizing_string_manager.h"
#include "songs/game_data_manager.h"

void PopupRemoveSong::SetData(int songId) {
    m_songId = songId;
    SongData* song = GameDataManager::Instance().GetSong(songId);
    if (platform::Text* text = textMessage.get(); text && song)
        LocalizingStringManager::Instance().SetLangValueParam(*text, "Popup_RemoveSong_Message",
                                                              song->GetSongShowData(), true);
}

void PopupRemoveSong::RemoveSong() {
    SongData* song = GameDataManager::Instance().GetSong(m_songId);
    if (song && song->IsMySong() && !song->mySongRemoved) {
        // With an error code, remove_all reports a failed deletion here instead of throwing. A
        // folder already gone is no error, so the song is still marked; after a failure it stays
        // unmarked and can be tried again.
        std::error_code ec;
        std::filesystem::remove_all(song->mySongFolder, ec);
        if (ec)
            std::fprintf(stderr, "tapline: cannot remove %s: %s\n",
                         song->mySongFolder.string().c_str(), ec.message().c_str());
        else
            song->mySongRemoved = true;
    }
    OnPopupClose();
    if (LobbyManager::HasInstance())
        if (SongListScroll* list = LobbyManager::Instance().songListScroll.get())
            list->SetMySongScroll();
}
