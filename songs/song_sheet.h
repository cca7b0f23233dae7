/*
 * Holds the song catalogue as plain records: a sheet keeps its rows in a vector whose order is the
 * catalogue's order. Both structs name their fields in TAPLINE_RECORD, so a field added to a
 * struct has to be added to that list too if it is to belong to the record.
 */
#pragma once
// The catalogue resource: one row per song, in catalogue order.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json_record.h"

// The written numbers pin each value, so reordering the names changes nothing.
enum class UnlockType : std::int32_t { Free = 0, AD = 1, Jewel = 2 };
enum class TagType : std::int32_t { None = 0, New = 1, Hot = 2 };

struct SongSheetData {
    std::int32_t id = 0;
    std::string name;
    UnlockType unlocktype = UnlockType::Free;
    std::int32_t price = 0;
    std::int32_t tier = 0;
    std::int32_t unlockdate = 0;
    std::string updateversion = "1.0.0";

    std::int32_t Id() const { return id; }
    const std::string& Name() const { return name; }
    UnlockType UNLOCKTYPE() const { return unlocktype; }
    std::int32_t Price() const { return price; }
    std::int32_t Tier() const { return tier; }
    std::int32_t Unlockdate() const { return unlockdate; }
    const std::string& Updateversion() const { return updateversion; }

    TAPLINE_RECORD(SongSheetData, id, name, unlocktype, price, tier, unlockdate, updateversion)
};

struct SongSheet {
    std::string SheetName;
    std::string WorksheetName;
    std::vector<SongSheetData> dataArray;

    TAPLINE_RECORD(SongSheet, SheetName, WorksheetName, dataArray)
};
