/*
 * Takes paths dropped on the window through import to what the player sees. The two subscriptions
 * made on waking only pass paths to the import queue and record its outcomes: a success goes into
 * the catalogue at once, and the rest is kept in m_failures, m_songToShow and m_doneLine. The
 * update step reads those fields with the queue's current status and does the showing, so events
 * may arrive in any scene. Text and bar are written through one helper, whether an import is
 * running or has just ended.
 */
#include "lobby/my_song_import.h"

#include <cstdio>

#include "app/scene_control_manager.h"
#include "lobby/lobby_manager.h"
#include "lobby/song_list_scroll.h"
#include "localisation/localizing_string_manager.h"
#include "platform/dropped_paths.h"
#include "popups/popup_manager.h"
#include "popups/popup_warning.h"
#include "songs/game_data_manager.h"

namespace fs = std::filesystem;

// Copies the reason while skipping each occurrence of the dropped path's folder. With
// "/music/in/Song.mp3" dropped, the prefix is "/music/in/", so "/music/in/Song.mp3: is silent"
// becomes "Song.mp3: is silent".
std::string ShortImportReason(const fs::path& dropped, const std::string& reason) {
    const std::string folder = dropped.parent_path().string();
    // An empty folder would make the prefix a bare "/", and every slash in the reason would be cut
    // out.
    if (folder.empty() || folder == "/") return reason;
    const std::string prefix = folder + "/";
    std::string out;
    for (std::size_t start = 0;;) {
        const std::size_t at = reason.find(prefix, start);
        out.append(reason, start, at == std::string::npos ? std::string::npos : at - start);
        if (at == std::string::npos) return out;
        start = at + prefix.size();
    }
}

void MySongImport::awake() {
    MonoSingleton<MySongImport>::awake();
    // The callbacks hold a handle and test it, so an event that comes after this component is gone
    // does nothing.
    platform::Handle<MySongImport> self(this);
    m_drops = engine().module<platform::DroppedPaths>().dropped.subscribe(
        [self](const std::vector<fs::path>& paths) {
            if (self) self->OnPathsDropped(paths);
        });
    m_finished = engine().module<SongImportQueue>().finished.subscribe(
        [self](const SongImportQueue::Outcome& outcome) {
            if (self) self->OnImportFinished(outcome);
        });
}

void MySongImport::OnPathsDropped(const std::vector<fs::path>& paths) {
    engine().trace("song_import", {{"op", "drop"}, {"paths", paths.size()}});
    engine().module<SongImportQueue>().add(paths);
}

void MySongImport::OnImportFinished(const SongImportQueue::Outcome& outcome) {
    if (!outcome.song) {
        const std::string& reason = outcome.song.error().message;
        engine().trace("song_import",
                       {{"op", "failed"}, {"path", outcome.path.string()}, {"message", reason}});
        std::fprintf(stderr, "tapline: import: %s\n", reason.c_str());
        // Kept until update finds the lobby shown and the queue idle; the failures of one drop
        // thus end up in a single popup.
        m_failures.push_back(ShortImportReason(outcome.path, reason));
        return;
    }
    const ImportedMySong& imported = *outcome.song;
    engine().trace("song_import", {{"op", "done"},
                                   {"song", imported.info.id},
                                   {"title", imported.info.title},
                                   {"alreadyThere", imported.alreadyThere}});
    const std::string title = imported.info.title;
    SongData* song =
        GameDataManager::Instance().AddMySong(imported.info, engine().config().data_folder);
    // -1 means there is no song to show, also when the catalogue returns none. A later import
    // overwrites this and the line below, so only the last song is shown.
    m_songToShow = song ? song->id : -1;
    m_doneLine =
        FormatParam(LocalizingStringManager::Instance().GetLangValue(
                        imported.alreadyThere ? "MySongs_Already_There" : "MySongs_Imported"),
                    title);
    m_doneLineLeft = kDoneLineSeconds;
}

bool MySongImport::LobbyShown() const {
    if (!SceneControlManager::HasInstance()) return false;
    const SceneControlManager& scenes = SceneControlManager::Instance();
    // A lobby still loading or about to be left does not count, so no popup opens and no list
    // moves during a scene change.
    return scenes.currentSceneType == SceneType::Lobby && !scenes.loadSceneCoroutine.running() &&
           !engine().scene_change_pending();
}

bool MySongImport::GameShown() const {
    return SceneControlManager::HasInstance() &&
           SceneControlManager::Instance().currentSceneType == SceneType::Game;
}

void MySongImport::update() {
    // One reading serves the whole frame: it holds back the warning while imports run, keeps the
    // bar up and picks which line is shown.
    const auto status = engine().module<SongImportQueue>().status();
    if (LobbyShown()) {
        PopupManager& popups = PopupManager::Instance();
        // Not under a popup: the list would change behind it (the first run's pointer, say).
        if (m_songToShow >= 0 && LobbyManager::HasInstance() &&
            popups.GetCurrentPopupType() == PopupType::PopupNone) {
            // The list is moved before the warning below is opened, since an open popup would hold
            // this step back.
            if (SongListScroll* list = LobbyManager::Instance().songListScroll.get())
                list->ShowMySong(m_songToShow);
            m_songToShow = -1;
        }
        // Once the drop is done, one warning tells what failed.
        if (!status && !m_failures.empty()) {
            // The first reason is given in full and the others as a number: three failures give
            // the first reason and a second line with 2.
            std::string reason = m_failures.front();
            if (m_failures.size() > 1)
                reason += "\n" + FormatParam(LocalizingStringManager::Instance().GetLangValue(
                                                 "MySongs_More_Failures"),
                                             std::to_string(m_failures.size() - 1));
            OpenWarningWithText(WarningMessageType::Fail_Import_Song, reason);
            m_failures.clear();
        }
    }

    const bool shown = !GameShown() && (status || m_doneLineLeft > 0);
    if (platform::CanvasGroup* ui = importUI.get(); ui && ui->object().active_self() != shown)
        ui->object().set_active(shown);
    // Returning here during a game leaves m_doneLineLeft as it is, so a song that finished
    // importing meanwhile is still announced for its full time afterwards.
    if (!shown) return;
    // A running import takes the bar before a finished one, and the done line's time runs down
    // only in frames that show it.
    if (status) {
        ShowProgress(*status);
    } else {
        ShowLine(m_doneLine, 1, "");
        m_doneLineLeft -= engine().time().delta_time();
    }
}

void MySongImport::ShowProgress(const SongImportQueue::Status& status) {
    // A path ending in a slash has an empty filename, so "/music/Pack/" takes its name from the
    // parent path and gives "Pack".
    const std::string name = status.path.filename().empty()
                                 ? status.path.parent_path().filename().string()
                                 : status.path.filename().string();
    // The cast cuts the fraction off, so 0.996 reads 99 % and 100 % appears only once progress
    // reaches 1. With progress 0.5, index 2 and count 3 the text is "50 %  2/3".
    const int percent = static_cast<int>(status.progress * 100);
    std::string progress = std::to_string(percent) + " %";
    if (status.count > 1)
        progress += "  " + std::to_string(status.index) + "/" + std::to_string(status.count);
    ShowLine(
        FormatParam(LocalizingStringManager::Instance().GetLangValue("MySongs_Importing"), name),
        status.progress, progress);
}

void MySongImport::ShowLine(const std::string& line, float fraction, const std::string& progress) {
    // Called in every frame the bar is up, so a text is set only when it differs.
    if (platform::Text* text = importText.get(); text && text->text() != line) text->set_text(line);
    if (platform::Text* text = progressText.get(); text && text->text() != progress)
        text->set_text(progress);
    // The bar's length is its right anchor, a share of the parent's width; the clamp keeps it
    // inside the parent.
    if (platform::RectTransform* fill = progressFill.get())
        fill->set_anchor_max({std::clamp(fraction, 0.0f, 1.0f), 1});
}
