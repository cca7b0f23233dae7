#pragma once
// The player's progress as one plain record, and its stored form: one JSON object whose keys are
// the field names in declaration order, enumerations as their integer values, each song's record
// nested. There is no version key; a key the text lacks leaves its field at the new-record value.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record.h"
#include "platform/result.h"
#include "player/game_rank.h"
#include "player/note_type.h"

// One song's progress. A song's record sits at the song's position in the catalogue.
struct SongUserData {
    std::int32_t bestScore = 0;
    // Best rank per track of the chart; empty until the first result of the song is saved.
    std::vector<GameRank> bestRankList;
    std::int32_t clearCount = 0;
    bool isFavorite = false;
    bool isOpened = false;        // unlocked for good
    std::int32_t unlockPoint = 0; // jewels paid or rewarded ads watched for this song

    bool operator==(const SongUserData&) const = default;
    TAPLINE_RECORD(SongUserData, bestScore, bestRankList, clearCount, isFavorite, isOpened,
                   unlockPoint)
};

// The player's settings from the options screen. The keys are physical key names ("Space",
// "F", "Left"); each is bound to one action at most.
struct PlayerOptions {
    std::int32_t musicVolume = 100;  // percent
    std::int32_t effectVolume = 100; // percent
    // How fast the notes travel, 0.5 to 2.0 in steps of 0.1; the Easy tracks have their own.
    float scrollSpeed = 1.0f;
    float easyScrollSpeed = 0.7f;
    bool hitSound = false; // a tick on every judged press
    bool hitErrorBar = false;
    std::vector<std::string> tapKeys{"Space", "F", "J"};
    std::string slideLeftKey = "Left";
    std::string slideRightKey = "Right";
    std::string spreadKey = "Up";

    bool operator==(const PlayerOptions&) const = default;
    TAPLINE_RECORD(PlayerOptions, musicVolume, effectVolume, scrollSpeed, easyScrollSpeed, hitSound,
                   hitErrorBar, tapKeys, slideLeftKey, slideRightKey, spreadKey)
};

inline constexpr float kMinScrollSpeed = 0.5f;
inline constexpr float kMaxScrollSpeed = 2.0f;

class UserData {
public:
    std::int32_t jewel = 20;
    float soundDelay = 0.2f; // seconds
    // True only while the record has never been read back from the store.
    bool isFirstPlay = true;
    bool isSyncComplete = false;
    bool isShowedRateUsPopup = false;
    std::int32_t totalPlayCount = 0;
    std::vector<NoteType> tutorialCompleteNoteList; // no duplicates

    // The per-song records, first grown with new records until there is one per catalogue song.
    // The list never shrinks. A reference into it lasts until the list grows again.
    std::vector<::SongUserData>& SongUserData(int catalogueSongCount);
    // The records of the player's own songs (imported from outside), by song id: a song imported
    // again, or after others were removed, finds its record.
    std::map<std::string, ::SongUserData> mySongUserData;
    // The online leaderboards: the name the server shows and its address (player/
    // online_settings.h); both blank, as for a new player, is off.
    std::string onlineName;
    std::string onlineServer;
    PlayerOptions options;

    bool operator==(const UserData&) const = default;
    TAPLINE_RECORD(UserData, jewel, soundDelay, isFirstPlay, isSyncComplete, isShowedRateUsPopup,
                   totalPlayCount, tutorialCompleteNoteList, songUserData, mySongUserData,
                   onlineName, onlineServer, options)

private:
    std::vector<::SongUserData> songUserData;
};

// Empty when the bindings are usable: one to three tap keys, every key one the desktop can bind
// and none bound twice; otherwise the problem, for the player.
std::string KeyBindingProblem(const PlayerOptions& options);
// Letters, digits, the arrows, Space, Return and Tab; Escape and Backspace stay the back key.
bool IsBindableKey(std::string_view name);

// The record as the store writes it.
nlohmann::ordered_json user_data_to_json(const UserData& userData);
std::string user_data_to_text(const UserData& userData);

// Stored text read back field by field. A field the text lacks keeps its new-record value. A
// field of the wrong type falls back to that value on its own; counts outside 0 ... INT_MAX are
// limited to it; an online name or address of the wrong form reads as blank (off); note kinds that
// are no member, or listed twice, are dropped, and a best rank that is no member reads as F (no
// rank yet), so later tracks keep their places. Each of these is named in `problems`; the rest of
// the record is kept. Options out of range, off their step or binding one key twice fall back to
// their defaults, each named likewise.
struct UserDataReading {
    UserData record;
    std::vector<std::string> problems;
};
// Fails only for text that is not one JSON object; `where` names its source in the messages.
platform::Result<UserDataReading> read_user_data(std::string_view text, const std::string& where);
// The strict form: a record read without any problem, else an error naming them.
platform::Result<UserData> user_data_from_text(std::string_view text, const std::string& where);
