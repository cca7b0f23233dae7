/*
 * Fills a key-to-text map from a sheet in one language and hands its texts to labels. On creation,
 * awake loads the sheet and passes it with the device language to UseSheet, which picks the column
 * once; later lookups read only the map. The label setters that take a key go through
 * GetLangValue, so its text for a missing key reaches the label as well.
 */
#include "localisation/localizing_string_manager.h"

#include <cstdio>

#include "platform/engine.h"
#include "platform/resources.h"

void LocalizingStringManager::awake() {
    MonoSingleton<LocalizingStringManager>::awake();
    // Stays empty when loading or parsing fails; UseSheet still runs, and a lookup then gives the
    // missing-key text.
    LocalizingSheet sheet;
    auto json = engine().resources().load_json(kSheetPath);
    if (!json) {
        std::fprintf(stderr, "tapline: localisation sheet: %s\n", json.error().message.c_str());
    } else if (auto parsed = platform::from_record_json<LocalizingSheet>(*json, kSheetPath);
               !parsed) {
        std::fprintf(stderr, "tapline: localisation sheet: %s\n", parsed.error().message.c_str());
    } else {
        sheet = std::move(*parsed);
    }
    UseSheet(std::move(sheet), engine().device().language());
}

void LocalizingStringManager::UseSheet(LocalizingSheet sheet, const std::string& language) {
    langDatas = std::move(sheet);
    bool korean = language == "ko";
    // When a key occurs twice the later row wins, since the assignment overwrites the earlier
    // text.
    for (const LocalizingSheetData& row : langDatas.dataArray)
        dicStringByKey[row.key] = korean ? row.ko : row.en;
}

std::string LocalizingStringManager::GetLangValue(const std::string& key) const {
    auto it = dicStringByKey.find(key);
    if (it != dicStringByKey.end()) return it->second;
    std::fprintf(stderr, "key is null : %s\n", key.c_str());
    return "Key : " + key;
}

void LocalizingStringManager::SetLangValue(platform::Text& label, const std::string& key,
                                           bool fontChange) {
    if (fontChange) SetFont(label);
    label.set_text(GetLangValue(key));
}

void LocalizingStringManager::SetLangValue(platform::TextMesh& label, const std::string& key,
                                           bool fontChange) {
    if (fontChange) SetFont(label);
    label.set_text(GetLangValue(key));
}

void LocalizingStringManager::SetLangValueParam(platform::Text& label, const std::string& key,
                                                const std::string& param, bool fontChange) {
    if (fontChange) SetFont(label);
    label.set_text(FormatParam(GetLangValue(key), param));
}

void LocalizingStringManager::SetFont(platform::Text& label) {
    label.set_font(defaultFont);
}

void LocalizingStringManager::SetFont(platform::TextMesh& label) {
    label.set_font(defaultFont);
}

void LocalizingStringManager::SetTextString(platform::Text& label, const std::string& textString) {
    SetFont(label);
    label.set_text(textString);
}

std::string LocalizingStringManager::GetSongInfo(int id) const {
    return GetLangValue("SongInfo_" + std::to_string(id));
}

// With "Lv {0}!" and "5", the first pass finds the mark at 3, appends "Lv " and "5" and moves on
// to 6; the second finds none and appends "!". Only format is searched, so a "{0}" inside param
// stays as it is.
std::string FormatParam(const std::string& format, const std::string& param) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        std::size_t at = format.find("{0}", start);
        out.append(format, start, at == std::string::npos ? std::string::npos : at - start);
        if (at == std::string::npos) return out;
        out += param;
        start = at + 3;
    }
}
