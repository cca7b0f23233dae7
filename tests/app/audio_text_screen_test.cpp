/*
 * Checks sound playback, text lookup and screen layout through the running game or a bare engine.
 * The sound and orientation tests start a GameApp and step it before they reach for a manager's
 * Instance(). The localisation tests build a string manager by hand on a TestEngine, and the match
 * rule is called as a plain function. Results are read from the trace, from return values or from
 * component state.
 */
#include <gtest/gtest.h>

#include "audio/sound_manager.h"
#include "localisation/localizing_string_manager.h"
#include "tests/support/game_app.h"
#include "ui/dynamic_canvas_scaler.h"
#include "ui/ui_manager.h"

using namespace platform;
using tapline::testing::GameApp;
using tapline::testing::TestEngine;

TEST(Sound, UnknownNamesPlayNothingAndTheMusicChannelKeepsItsRules) {
    GameApp app;
    app.step();
    SoundManager& sound = SoundManager::Instance();
    // Drops what startup traced, so the counts below cover just the calls made here.
    app.device().clear_trace();
    sound.PlaySFX("no_such_effect");
    EXPECT_TRUE(app.Events("sfx").empty());
    sound.PlaySFX("sfx_jewel");
    sound.PlaySFX("sfx_jewel");
    EXPECT_EQ(app.Events("sfx").size(), 2u);
    EXPECT_EQ(sound.AS_SFX->one_shot_count(), 2u) << "both heard";

    AudioClipRef click = SFXList::Instance().GetSFX("metronome");
    ASSERT_TRUE(click);
    sound.PlayMusic(click, true);
    sound.PlayMusic("no_such_song", false);
    EXPECT_EQ(sound.GetPlayingMusicClipName(), "metronome") << "an unknown key leaves it playing";
    // While paused, both getters answer as if nothing were playing, yet the clip stays loaded:
    // ResumeMusic brings the same one back.
    sound.PauseMusic();
    EXPECT_EQ(sound.GetPlayingMusicClipName(), "");
    EXPECT_EQ(sound.GetPlayingMusicClip(), nullptr);
    sound.ResumeMusic();
    EXPECT_EQ(sound.GetPlayingMusicClip(), click);
    // Lets the music run for a few frames so that a time of 0 after the next PlayMusic proves a
    // restart.
    app.step(3);
    sound.PlayMusic(click, true);
    EXPECT_DOUBLE_EQ(sound.AS_Music->time(), 0) << "the same clip restarts";
    // Unlike a pause, removal takes the clip off the source, so the resume that follows has
    // nothing to bring back.
    sound.RemoveMusic();
    sound.ResumeMusic();
    EXPECT_EQ(sound.GetPlayingMusicClipName(), "");
    EXPECT_EQ(sound.AS_Music->clip(), nullptr);
}

TEST(Localisation, ColumnsMissingKeysDuplicatesAndParameters) {
    LocalizingSheet sheet;
    // Each row is a key, its English text and its Korean text. "Twice" is there two times on
    // purpose, and "Empty" has no Korean text.
    sheet.dataArray = {{"Hello", "Hello", "안녕하세요"},   {"Twice", "first", "첫째"},
                       {"Twice", "second", "둘째"},        {"SongInfo_12", "Twelve", "열둘"},
                       {"Best", "Best {0}!", "최고 {0}!"}, {"Empty", "english", ""}};
    struct Case {
        const char* language;
        const char* hello;
        const char* empty;
    };
    // "ja" has no column in the sheet, so the whole language falls back to English. "ko" has one,
    // so its blank entry comes back blank instead of borrowing "english".
    for (Case c : {Case{"en", "Hello", "english"}, Case{"ja", "Hello", "english"},
                   Case{"ko", "안녕하세요", ""}}) {
        TestEngine t;
        auto& manager = t.engine().create_object("L").add_component<LocalizingStringManager>();
        // Emptied first, so that the answers can come from this sheet alone.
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
    // The last argument decides the font: false keeps the label's own "Own", true switches it to
    // the manager's default.
    manager.SetLangValueParam(label, "Best", "900", false);
    EXPECT_EQ(label.text(), "Best 900!");
    EXPECT_EQ(label.font(), "Own");
    manager.SetLangValue(label, "Hello", true);
    EXPECT_EQ(label.font(), manager.defaultFont);
    // "Hello" has no {0}, so the parameter is dropped and the text stays as it is.
    manager.SetLangValueParam(label, "Hello", "x", false);
    EXPECT_EQ(label.text(), "Hello");
}

TEST(Localisation, TheShippedSheetHoldsEveryKeyTheCodeUses) {
    TestEngine t;
    auto& manager = t.engine().create_object("L").add_component<LocalizingStringManager>();
    // A missing key comes back as "Key : " and its name, so an answer starting with that prefix
    // means the sheet lacks the row.
    for (const char* key : {"Popup_Warning_Not_Enough_Jewel", "Popup_Warning_Ads_Not_Loaded",
                            "Popup_Warning_Fail_Download_Music", "Loading_Music_Downloading"})
        EXPECT_NE(manager.GetLangValue(key).rfind("Key : ", 0), 0u) << key;
}

TEST(Screen, MatchRuleForScreenShapes) {
    struct Case {
        ScreenSize screen;
        float match;
    };
    // Against the 720 x 1280 reference (width / height 0.5625), 1080 x 2340 is narrower at about
    // 0.46 and matches width (0); 1536 x 2048 is wider at 0.75 and matches height (1).
    for (Case c : {Case{{720, 1280}, 0}, Case{{1080, 2340}, 0}, Case{{1536, 2048}, 1},
                   Case{{1920, 1080}, 1}})
        EXPECT_EQ(MatchForScreen(c.screen, {720, 1280}), c.match)
            << c.screen.width << "x" << c.screen.height;
}

TEST(Screen, OrientationChangesNotifyOnceAndCanvasUnitsConvert) {
    GameApp app({1080, 2340});
    app.step(2);
    UIManager& ui = UIManager::Instance();
    int landscape = 0, portrait = 0;
    auto subscription = ui.eventOrientation.subscribe([&](ScreenOrientation o) {
        (o == ScreenOrientation::LandscapeLeft ? landscape : portrait)++;
    });
    app.step(3);
    EXPECT_EQ(landscape + portrait, 0) << "no change, no notice";
    app.device().set_screen_size({2340, 1080});
    app.step(3);
    EXPECT_EQ(landscape, 1);
    app.device().set_screen_size({1080, 2340});
    app.step(3);
    EXPECT_EQ(portrait, 1);

    auto* canvas = app.engine().find_object("Managers/PopupManager/PopupCanvas");
    ASSERT_NE(canvas, nullptr);
    auto* scaler = canvas->get_component<DynamicCanvasScaler>();
    app.step();
    // Matching width gives a scale of 1080 / 720 = 1.5, so the canvas is 2340 / 1.5 = 1560 units
    // high and 150 pixels become 100 units.
    Vec2 size = scaler->RT->size();
    EXPECT_NEAR(size.x, 720, 0.01);
    EXPECT_NEAR(size.y, 1560, 0.01);
    Vec2 p = scaler->ScreenToCansvasPos({0, 150});
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, 100, 1e-3);
    EXPECT_FALSE(ui.IsNotchScreen());
    app.device().set_screen_size({1125, 2436});
    EXPECT_TRUE(ui.IsNotchScreen());
    app.device().set_screen_size({2436, 1125});
    EXPECT_FALSE(ui.IsNotchScreen());
}
