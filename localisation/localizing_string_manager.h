#pragma once
// Texts by key in the device's language, from the localisation sheet loaded once at creation:
// Korean devices get the Korean column, every other language the English one. A missing key
// shows "Key : " and the key, so it is visible on screen.

#include <map>
#include <string>

#include "app/mono_singleton.h"
#include "localisation/localizing_sheet.h"
#include "platform/ui/graphics.h"

class LocalizingStringManager : public MonoSingleton<LocalizingStringManager> {
public:
    static constexpr const char* kSheetPath = "Data/Sheet/LocalizingSheet";

    std::string defaultFont = "NotoSansCJK";
    std::map<std::string, std::string, std::less<>> dicStringByKey;
    LocalizingSheet langDatas;

    std::string GetLangValue(const std::string& key) const;
    void SetLangValue(platform::Text& label, const std::string& key, bool fontChange);
    void SetLangValue(platform::TextMesh& label, const std::string& key, bool fontChange);
    void SetLangValueParam(platform::Text& label, const std::string& key, const std::string& param,
                           bool fontChange);
    void SetFont(platform::Text& label);
    void SetFont(platform::TextMesh& label);
    void SetTextString(platform::Text& label, const std::string& textString);
    std::string GetSongInfo(int id) const;

    // Fills the map from `sheet` for `language`; used on creation.
    void UseSheet(LocalizingSheet sheet, const std::string& language);

protected:
    void awake() override;
};

// Replaces every "{0}" in `format` with `param`.
std::string FormatParam(const std::string& format, const std::string& param);
