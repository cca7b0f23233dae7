#pragma once
// The lobby's commands of the headless script driver.
//
//   scroll-song ID   brings the row of song ID into the middle of the lobby's song list (the
//                    list keeps only the rows on screen, so a row far down the catalogue is
//                    clickable, as Canvas/Lobby/SongList/Content/Song_ID/..., only after this)

#include "platform/script/script_runner.h"

void AddLobbyCommands(platform::ScriptRunner& runner);
