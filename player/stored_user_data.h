#pragma once
// The player record in the preferences store: read from the text under "UserData" as well as it
// can be, with any text that could not be read in full kept beside it, so nothing is lost.

#include <string>
#include <string_view>

#include "platform/preferences.h"
#include "player/record_read_problem.h"
#include "player/user_data.h"

// The store key the record is saved under.
inline constexpr std::string_view kUserDataKey = "UserData";

struct StoredUserData {
    UserData record;     // a new record when no record could be read
    std::string warning; // what was wrong, for the log; empty when all was well
    RecordReadProblem problem = RecordReadProblem::None;
};

// A missing or empty value gives a new record; a stored record comes back with isFirstPlay false.
// A record that cannot be read at all gives way to the one in the previous good store file, when
// that one reads; a new record is used only when neither does.
// Text with problems is kept under "UserData.corrupt" (an earlier copy with other text moves it to
// "UserData.corrupt.2", ".3", ...); a record read from it keeps all its sound fields. Only the
// store in memory changes: the next save writes it.
StoredUserData LoadStoredUserData(platform::Preferences& store);
