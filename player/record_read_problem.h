#pragma once

// What the player is told of a stored record that could not be read in full.
enum class RecordReadProblem {
    None,
    PreviousCopy, // the last good copy (the previous store) was used
    Partly,       // the readable part was used
    NewRecord,    // nothing readable was left: a new record was started
};
