#pragma once
// Songs dropped on the window while the game runs: each dropped folder or music file goes to the
// importer (SongImportQueue), one after another, while a bar at the bottom of the screen tells
// which one is under way and how far along it is. A song imported joins the catalogue and, in the
// lobby, is shown in the My songs tab; what could not be imported is told, once the drop is
// done, by one warning popup with the importer's reason (and how many more failed; each is on
// stderr). Nothing of it interrupts a game: the bar stays away from the board, and what is to be
// told waits for the lobby. The trace has `song_import` with `op`
// drop (and the count of paths), done (the song's id and title, and whether it was there
// already) or failed (the path and the reason).

#include <filesystem>
#include <string>
#include <vector>

#include "app/mono_singleton.h"
#include "platform/event.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "songs/song_import_queue.h"

class MySongImport : public MonoSingleton<MySongImport> {
public:
    // How long the line that tells of a song added stays up.
    static constexpr float kDoneLineSeconds = 3;

    platform::Handle<platform::CanvasGroup> importUI;
    platform::Handle<platform::Text> importText;
    platform::Handle<platform::Text> progressText;
    platform::Handle<platform::RectTransform> progressFill;

    void OnPathsDropped(const std::vector<std::filesystem::path>& paths);
    void OnImportFinished(const SongImportQueue::Outcome& outcome);

protected:
    void awake() override;
    void update() override;

private:
    bool LobbyShown() const;
    bool GameShown() const;
    void ShowProgress(const SongImportQueue::Status& status);
    void ShowLine(const std::string& line, float fraction, const std::string& progress);

    platform::Event<const std::vector<std::filesystem::path>&>::Subscription m_drops;
    platform::Event<const SongImportQueue::Outcome&>::Subscription m_finished;
    // What waits for the lobby: reasons of imports that failed, the last song added.
    std::vector<std::string> m_failures;
    int m_songToShow = -1;
    std::string m_doneLine;
    float m_doneLineLeft = 0;
};

// The importer's reason as the player reads it: the dropped path's folder is left out of the
// file names it gives ("Song.mp3: is silent", not the whole path).
std::string ShortImportReason(const std::filesystem::path& dropped, const std::string& reason);
