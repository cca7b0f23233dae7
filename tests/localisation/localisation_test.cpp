/*
 * Checks how the manager turns rows of key, English and Korean into text for a chosen language,
 * and how it puts that text into a label. The first test feeds it a small sheet through UseSheet;
 * the second never does, and so reads what the manager holds as soon as it is added to an object.
 */
#include <gtest/gtest.h>

#include "localisation/localizing_string_manager.h"
#include "tests/support/game_app.h"

using namespace platform;
using tapline::testing::GameApp;
using tapline::testing::TestEngine;

TEST(Localisation, ColumnsMissingKeysDuplicatesAndParameters) {
    LocalizingSheet sheet;
    sheet.dataArray = {{"Hello", "Hello", "안녕하세요"},   {"Twice", "first", "첫째"},
                       {"Twice", "second", "둘째"},        {"SongInfo_12", "Twelve", "열둘"},
                       {"Best", "Best {0}!", "최고 {0}!"}, {"Empty", "english", ""}};
    struct Case {
        const char* language;
        const char* hello;
        const char* empty;
    };
    // The sheet has no Japanese column, so "ja" gets English throughout, while "ko" keeps its own
    // empty cell.
    for (Case c : {Case{"en", "Hello", "english"}, Case{"ja", "Hello", "english"},
                   Case{"ko", "안녕하세요", ""}}) {
        TestEngine t;
        auto& manager = t.engine().create_object("L").add_component<LocalizingStringManager>();
        // Emptied first, so that what is found below came from UseSheet.
        manager.dicStringByKey.clear();
        manager.UseSheet(sheet, c.language);
        EXPECT_EQ(manager.GetLangValue("Hello"), c.hello) << c.language;
        EXPECT_EQ(manager.GetLangValue("Empty"), c.empty) << "no fallback per entry";
    }
    TestEngine t;
    auto& manager = t.engine().create_object("L").add_component<LocalizingStringManager>();
    manager.UseSheet(sheet, "en");
    EXPECT_EQ(manager.GetLangValue("Twice"), "second") << "the later row wins";
    EXPECT_EQ(manager.GetLangValue("Nope"), "Key : Nope");
    EXPECT_EQ(manager.GetSongInfo(12), "Twelve");
    auto& label = t.engine().create_object("Label").add_component<Text>();
    label.set_font("Own");
    manager.SetLangValueParam(label, "Best", "900", false);
    EXPECT_EQ(label.text(), "Best 900!");
    EXPECT_EQ(label.font(), "Own");
    manager.SetLangValue(label, "Hello", true);
    EXPECT_EQ(label.font(), manager.defaultFont);
    // "Hello" has no {0}, so the parameter "x" leaves no trace in the text.
    manager.SetLangValueParam(label, "Hello", "x", false);
    EXPECT_EQ(label.text(), "Hello");
}

TEST(Localisation, TheShippedSheetHoldsEveryKeyTheCodeUses) {
    TestEngine t;
    auto& manager = t.engine().create_object("L").add_component<LocalizingStringManager>();
    for (const char* key : {"Popup_Warning_Not_Enough_Jewel", "Popup_Warning_Ads_Not_Loaded",
                            "Popup_Warning_Fail_Download_Music", "Popup_Warning_Fail_Save_Progress",
                            "Save_Fail_No_Space", "Save_Fail_Not_Writable", "Save_Fail_Other",
                            "Loading_Music_Downloading"})
        EXPECT_NE(manager.GetLangValue(key).rfind("Key : ", 0), 0u) << key;
}
