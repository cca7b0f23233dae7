#pragma once
// The localisation sheet: rows of key, English and Korean text, in sheet order.

#include <string>
#include <vector>

#include "platform/json_record.h"

struct LocalizingSheetData {
    std::string key;
    std::string en;
    std::string ko;

    const std::string& Key() const { return key; }
    const std::string& En() const { return en; }
    const std::string& Ko() const { return ko; }

    TAPLINE_RECORD(LocalizingSheetData, key, en, ko)
};

struct LocalizingSheet {
    std::string SheetName;
    std::string WorksheetName;
    std::vector<LocalizingSheetData> dataArray;

    TAPLINE_RECORD(LocalizingSheet, SheetName, WorksheetName, dataArray)
};
