// The push gift: a notification's "GainJewel" amount is granted in the lobby, at once or at the
// next lobby entry; notifications come from the push command and the inbox folder, read as
// bounded, untrusted data.

#include <gtest/gtest.h>

#include <fstream>

#include "calibration/scene_sync_rhythm.h"
#include "platform/local/local_push_notifications.h"
#include "platform/resources.h"
#include "platform/ui/event_system.h"
#include "player/player_data_manager.h"
#include "services/first_load_game.h"
#include "tests/services/service_app.h"

using platform::LocalPushNotifications;
using tapline::testing::DataFolder;
using tapline::testing::ServiceApp;

namespace {

// The tests that run the game give it a fresh data folder, bring it to a scene, deliver
// notifications through the push command or as files in the inbox, and compare the jewel count
// with the one read before. Delivery and grant are separate steps: the command only takes the text
// in, and the jewels arrive in a later frame, so a test has to step the game before it counts. The
// rule that turns a payload into an amount is checked on its own, without the game.
LocalPushNotifications& Push(ServiceApp& app) {
    return dynamic_cast<LocalPushNotifications&>(
        *app.engine().module<platform::PushNotificationsModule>().push());
}

// The temporary stream closes at the end of the statement, so the file is complete before the
// game's next look.
void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

int Jewels() {
    return PlayerDataManager::Instance().GetJewel();
}

} // namespace

TEST(PushGift, TheAmountIsADecimalIntegerOf32Bits) {
    struct Case {
        const char* data;
        // Empty means that the payload has no such key, while 0 means that the key is there with a
        // value that cannot be used.
        std::optional<int> amount;
    };
    // 2147483647 is the largest 32-bit integer, and one more gives 0 instead of wrapping to a
    // negative number. A negative amount such as -5 passes through unchanged here, so keeping it
    // from being granted is left to the code that grants.
    const Case cases[] = {
        {R"({"GainJewel": 30})", 30},
        {R"({"GainJewel": "30"})", 30},
        {R"({"GainJewel": " +30 "})", 30},
        {R"({"GainJewel": 30.0})", 30},
        {R"({"GainJewel": 2147483647})", 2147483647},
        {R"({"GainJewel": -5})", -5},
        {R"({"GainJewel": 2147483648})", 0},
        {R"({"GainJewel": "99999999999999999999"})", 0},
        {R"({"GainJewel": 30.5})", 0},
        {R"({"GainJewel": "thirty"})", 0},
        {R"({"GainJewel": "30 jewels"})", 0},
        {R"({"GainJewel": "+-3"})", 0},
        {R"({"GainJewel": ""})", 0},
        {R"({"GainJewel": true})", 0},
        {R"({"GainJewel": null})", 0},
        {R"({"GainJewel": [30]})", 0},
        {R"({"gainjewel": 30})", std::nullopt},
        {R"({})", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(FirstLoadGame::GainJewelAmount(nlohmann::ordered_json::parse(c.data)), c.amount);
    }
}

TEST(PushGift, InTheLobbyTheGiftIsGrantedAtOnceAndBadValuesGrantNothing) {
    DataFolder data;
    ServiceApp app(data.path());
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    app.step(5);
    const int start = Jewels();
    ASSERT_TRUE(Push(app).open(R"({"GainJewel": 30})", "test"));
    app.step();
    EXPECT_EQ(Jewels(), start + 30);
    // 4294967326 is 2^32 + 30, so cutting it to 32 bits would look like a gift of 30.
    for (const char* bad :
         {R"({"GainJewel": -30})", R"({"GainJewel": "lots"})", R"({"GainJewel": 4294967326})",
          R"({"Other": 30})", R"({"GainJewel": 0})"}) {
        SCOPED_TRACE(bad);
        // Opening succeeds even for these, because each is a valid JSON object. It is the amount
        // that grants nothing.
        ASSERT_TRUE(Push(app).open(bad, "test"));
        app.step(3);
        EXPECT_EQ(Jewels(), start + 30);
    }
}

TEST(PushGift, AwayFromTheLobbyTheGiftWaitsForTheNextLobbyEntry) {
    DataFolder data;
    ServiceApp app(data.path());
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    // Tells the calibration scene where its confirm button leads, which brings the game back to
    // the lobby further down.
    SceneSyncRhythm::SetNextScene(SceneType::Lobby);
    SceneControlManager::Instance().LoadSceneAsync(SceneType::SyncRhythm, LoadingType::Fade_Default,
                                                   1);
    ASSERT_TRUE(app.RunUntilScene("SyncRhythm"));
    const int start = Jewels();
    ASSERT_TRUE(Push(app).open(R"({"GainJewel": 30})", "test"));
    // Later notifications with nothing to grant leave the waiting gift alone.
    for (const char* nothing : {R"({"GainJewel": "oops"})", R"({"GainJewel": 0})",
                                R"({"GainJewel": -5})", R"({"GainJewel": 1e400})"})
        (void)Push(app).open(nothing, "test");
    // Ten frames outside the lobby show that the gift is held back and not merely late.
    app.step(10);
    EXPECT_EQ(Jewels(), start);
    ASSERT_TRUE(platform::click(app.engine(), "Canvas/ButtonConfirm"));
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    app.step(2);
    // Exactly 30 more: the gift was neither lost to the later notifications nor granted twice.
    EXPECT_EQ(Jewels(), start + 30);
}

TEST(PushGift, InboxFilesAreReadOnceAndRefusedOnesSetAside) {
    DataFolder data;
    ServiceApp app(data.path());
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    const std::filesystem::path inbox = data.path() / "inbox";
    ASSERT_TRUE(std::filesystem::is_directory(inbox));
    const int start = Jewels();

    WriteFile(inbox / "a.json", R"({"GainJewel": 5})");
    WriteFile(inbox / "b.json", R"({"GainJewel": 7})");
    WriteFile(inbox / "broken.json", R"({"GainJewel": )");
    WriteFile(inbox / "list.json", "[1, 2]");
    WriteFile(inbox / "huge.json", R"({"GainJewel": 1e400})");
    // Well-formed brackets, so the refusal comes from the depth and not from the syntax.
    WriteFile(inbox / "deep.json", std::string(5000, '[') + std::string(5000, ']'));
    // The padding alone has the greatest allowed size, so the text around it takes the file over
    // the limit.
    WriteFile(inbox / "big.json", "{\"GainJewel\": 1, \"pad\": \"" +
                                      std::string(LocalPushNotifications::kMaxPayloadBytes, 'x') +
                                      "\"}");
    WriteFile(inbox / "notes.txt", R"({"GainJewel": 100})");
    std::error_code ec;
    // Following the link while a.json is there would count its 5 jewels twice and give 17 instead
    // of 12. The error code keeps a system that cannot create links from throwing.
    std::filesystem::create_symlink(inbox / "a.json", inbox / "link.json", ec);
    app.step(60); // at least one look into the inbox

    EXPECT_EQ(Jewels(), start + 12);
    EXPECT_FALSE(std::filesystem::exists(inbox / "a.json"));
    EXPECT_FALSE(std::filesystem::exists(inbox / "b.json"));
    for (const char* refused : {"broken.json", "list.json", "deep.json", "big.json", "huge.json"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(std::filesystem::exists(inbox / refused));
        // The added ending means that the name no longer ends in .json, so a later look passes it
        // by while its content is kept.
        EXPECT_TRUE(std::filesystem::exists(inbox / (std::string(refused) + ".rejected")));
    }
    EXPECT_TRUE(std::filesystem::exists(inbox / "notes.txt"));

    std::vector<std::string> errors;
    for (const auto& line : app.Events("push"))
        if (line.fields["op"] == "reject") errors.push_back(line.fields["error"]);
    // The reports come in the order of the file names: big, broken, deep, huge, list. The text
    // file and the link add none.
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_NE(errors[0].find("inbox/big.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("larger than"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("inbox/broken.json"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("nested deeper"), std::string::npos) << errors[2];
    EXPECT_NE(errors[3].find("inbox/huge.json: not valid JSON: number overflow"), std::string::npos)
        << errors[3];
    EXPECT_NE(errors[4].find("must be a JSON object"), std::string::npos) << errors[4];

    // Another look must not grant anything a second time.
    app.step(60);
    EXPECT_EQ(Jewels(), start + 12);
}

// The inbox is watched, not listed at every look: files left over from a full look, and files
// that come after the game took some, must still be read.
TEST(PushGift, InboxFilesBeyondOneLookAndLaterOnesAreRead) {
    DataFolder data;
    ServiceApp app(data.path());
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    const std::filesystem::path inbox = data.path() / "inbox";
    const int start = Jewels();
    // Four more than one look takes, so a second look is needed to reach the total.
    const int files = static_cast<int>(LocalPushNotifications::kMaxFilesPerLook) + 4;
    // Counting from 100 gives every name three digits, so they sort in the order written.
    for (int i = 0; i < files; ++i)
        WriteFile(inbox / ("gift" + std::to_string(100 + i) + ".json"), R"({"GainJewel": 1})");
    app.step(200); // four looks
    EXPECT_EQ(Jewels(), start + files);

    WriteFile(inbox / "late.json", R"({"GainJewel": 10})");
    app.step(60);
    EXPECT_EQ(Jewels(), start + files + 10);
    EXPECT_FALSE(std::filesystem::exists(inbox / "late.json"));
}

TEST(PushGift, TheCommandRefusesTextThatIsNotAnObject) {
    DataFolder data;
    ServiceApp app(data.path());
    // 1e400 is correct JSON grammar but beyond the largest double, about 1.8e308, so it is refused
    // while parsing.
    for (const char* bad :
         {"[1]", "\"GainJewel\"", "{\"GainJewel\": 1", "", "{\"GainJewel\": 1e400}"}) {
        SCOPED_TRACE(bad);
        // The refusal comes from the call itself, with no frame stepped and no scene reached.
        auto opened = Push(app).open(bad, "push command");
        ASSERT_FALSE(opened);
        // rfind at position 0 tests the start of the message, which must name the source passed to
        // open.
        EXPECT_EQ(opened.error().message.rfind("push command", 0), 0u) << opened.error().message;
    }
}
