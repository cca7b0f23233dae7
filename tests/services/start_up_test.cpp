// Start-up of the outside services with the build's settings, and the settings themselves.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/headless/headless_runner.h"
#include "platform/local/local_service_settings.h"
#include "platform/resources.h"
#include "scenes/service_commands.h"
#include "services/app_event_manager.h"
#include "services/first_load_game.h"
#include "services/game_define.h"
#include "tests/services/service_app.h"

using tapline::testing::DataFolder;
using tapline::testing::ServiceApp;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    // The 1 makes setenv replace a value the variable already has. The environment takes its own
    // copy of the value, but the object keeps just the pointer to the name, so the name must
    // outlive the object, as the string literals used here do.
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        ::setenv(name, value, 1);
    }
    // Runs on early returns from a failed ASSERT too, so the variable does not leak into the next
    // test of the same process.
    ~ScopedEnvironment() { ::unsetenv(m_name); }

private:
    const char* m_name;
};

// Drops the event names and keeps the trace order, so index 0 in a result is the first such event
// since the application was built.
std::vector<nlohmann::ordered_json> Fields(const ServiceApp& app, const std::string& event) {
    std::vector<nlohmann::ordered_json> fields;
    for (const auto& line : app.Events(event))
        fields.push_back(line.fields);
    return fields;
}

} // namespace

// Reaching the lobby first means the whole start-up has run, so the counts below cover everything
// it sent to the services.
TEST(StartUp, TheServicesStartOnceWithTheSettingsIdentifiers) {
    DataFolder data;
    ServiceApp app(data.path());
    ASSERT_TRUE(app.RunUntilScene("Lobby"));
    const GameSettings& settings = GameDefine::settings;
    // Two empty strings would compare equal further down, so the identifier has to hold something
    // before the comparison proves anything.
    ASSERT_FALSE(settings.oneSignalAppId.empty());

    const auto push = Fields(app, "push");
    ASSERT_EQ(push.size(), 1u);
    EXPECT_EQ(push[0]["op"], "initialize");
    EXPECT_EQ(push[0]["app"], settings.oneSignalAppId);
    const auto attribution = Fields(app, "attribution");
    ASSERT_EQ(attribution.size(), 1u);
    EXPECT_EQ(attribution[0]["app"], settings.bundleName);
    EXPECT_EQ(attribution[0]["keyValid"], true);
    const auto ads = Fields(app, "ad");
    ASSERT_FALSE(ads.empty());
    EXPECT_EQ(ads[0]["op"], "initialize");
    EXPECT_EQ(ads[0]["app"], settings.adAppId);
    // Collects the loads in the order they were asked for. The comparison therefore fixes the
    // sequence banner, interstitial, reward, and also that no unit was loaded twice by this point.
    std::vector<std::string> units;
    for (const auto& ad : ads)
        if (ad["op"] == "load") units.push_back(ad["unit"]);
    EXPECT_EQ(units, (std::vector<std::string>{settings.adBannerId, settings.adInterstitialId,
                                               settings.adRewardId}));

    // A second start-up object removes itself: nothing starts again.
    app.engine().instantiate(**app.engine().find_template("FirstLoadGame"));
    // The new object needs a few frames to notice the first one and go. The checks after this read
    // the whole trace again, so a count still at 1 means no second initialize was sent.
    app.step(3);
    EXPECT_EQ(Fields(app, "push").size(), 1u);
    EXPECT_EQ(Fields(app, "attribution").size(), 1u);
    EXPECT_EQ(app.engine().find_objects_with_tag(FirstLoadGame::kTag).size(), 1u);
}

// Three settings show the three layers: adRewardId stands in the file alone, adBannerId in both
// the file and the environment, and adAppId in neither.
TEST(StartUp, IdentifiersComeFromTheSettingsFileThenTheEnvironment) {
    DataFolder data;
    const std::filesystem::path file = data.path() / "my-settings.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // an engine reads the file.
    std::ofstream(file) << R"({"adRewardId": "from-file", "adBannerId": "file-banner",
                              "localServices": {"adLoadDelay": 0}})";
    // Lives until the end of the test, so the later Load calls see the same banner override.
    ScopedEnvironment environment("TAPLINE_ADBANNERID", "env-banner");
    platform::EngineConfig config;
    config.assets_folder = std::filesystem::path(TAPLINE_SOURCE_DIR) / "assets";
    config.data_folder = data.path();
    config.settings_file = file;
    // A bare engine without the application is enough, because Load and the local service reader
    // take all they need from the engine.
    platform::Engine engine(std::make_unique<platform::HeadlessDevice>(), config);
    GameDefine::Load(engine);
    EXPECT_EQ(GameDefine::settings.adRewardId, "from-file");
    EXPECT_EQ(GameDefine::settings.adBannerId, "env-banner");
    // Load also carries the chosen identifiers over into adMobData, so both copies must agree
    // after the overrides.
    EXPECT_EQ(GameDefine::adMobData.rewardID, "from-file");
    EXPECT_EQ(GameDefine::adMobData.bannerID, "env-banner");
    EXPECT_FALSE(GameDefine::settings.adAppId.empty()) << "the shipped value stays";
    // The localServices section has its own reader. A delay of 0 is a valid value there and must
    // not be taken for a missing one.
    EXPECT_EQ(platform::read_local_service_settings(engine).adLoadDelay, 0.0f);

    // Sizes are whole numbers above 0; the environment gives them as text.
    const std::int64_t shipped = GameDefine::settings.musicMaxBytes;
    // Covers zero, a negative, an exponent and a word. "1e9" is refused although its value is a
    // whole number above 0, so the text has to be plain digits.
    for (const char* refused : {"0", "-5", "1e9", "lots"}) {
        SCOPED_TRACE(refused);
        ScopedEnvironment size("TAPLINE_MUSICMAXBYTES", refused);
        GameDefine::Load(engine);
        EXPECT_EQ(GameDefine::settings.musicMaxBytes, shipped);
    }
    // The loop's own variable object is gone after each turn, so this one sets the name afresh for
    // the accepted value.
    ScopedEnvironment size("TAPLINE_MUSICMAXBYTES", "2048");
    GameDefine::Load(engine);
    EXPECT_EQ(GameDefine::settings.musicMaxBytes, 2048);
    EXPECT_EQ(GameDefine::settings.adBannerId, "env-banner") << "one refused value, not all";
}

TEST(StartUp, ASettingsFileThatDoesNotParseIsReportedAndSkipped) {
    DataFolder data;
    const std::filesystem::path file = data.path() / "my-settings.json";
    // A number no double holds is bad input like a syntax error, never the end of the run.
    std::ofstream(file)
        << R"({"adRewardId": "from-file", "localServices": {"adLoadDelay": 1e400}})";
    platform::EngineConfig config;
    config.assets_folder = std::filesystem::path(TAPLINE_SOURCE_DIR) / "assets";
    config.data_folder = data.path();
    config.settings_file = file;
    platform::Engine engine(std::make_unique<platform::HeadlessDevice>(), config);
    ::testing::internal::CaptureStderr();
    // Both readers run while stderr is captured, because each of them meets the same bad file.
    GameDefine::Load(engine);
    const platform::LocalServiceSettings services = platform::read_local_service_settings(engine);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    // 1e400 is well-formed JSON, but the largest double is about 1.8e308, so the parser reports an
    // overflow instead of a syntax error.
    EXPECT_NE(reported.find("my-settings.json: not valid JSON: number overflow"), std::string::npos)
        << reported;
    // The reward identifier is valid and stands before the bad number, yet it is not taken: a file
    // is used whole or not at all.
    EXPECT_NE(GameDefine::settings.adRewardId, "from-file");
    EXPECT_FALSE(GameDefine::settings.adAppId.empty()) << "the shipped values stand";
    EXPECT_EQ(services.adLoadDelay, platform::LocalServiceSettings{}.adLoadDelay);
}

TEST(StartUp, LocalServiceSettingsRefuseWhatTheyCannotUse) {
    struct Case {
        const char* section;
        const char* error;
    };
    // The accepted words differ by key: "reward" is fine for adRewarded and refused for
    // adInterstitial. Zero is refused for downloadStallSeconds, while adLoadDelay accepts it in
    // the test above.
    const Case cases[] = {
        {R"({"adRewarded": "maybe"})", "adRewarded: expected reward, close or fail"},
        {R"({"adInterstitial": "reward"})", "adInterstitial: expected loaded or fail"},
        {R"({"adLoadDelay": -1})", "adLoadDelay must be a number of seconds"},
        {R"({"adShowLength": 100000})", "adShowLength must be a number of seconds"},
        {R"({"downloadStallSeconds": 0})", "downloadStallSeconds must be a number of seconds"},
        {R"({"adLoadDelay": "soon"})", "adLoadDelay"},
        {R"({"adFill": 1})", "unknown setting \"adFill\""},
        {R"([1])", "must be a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        platform::LocalServiceSettings settings;
        auto applied = platform::overlay_local_service_settings(
            settings, nlohmann::ordered_json::parse(c.section), "my.json: localServices");
        ASSERT_FALSE(applied);
        // rfind with position 0 can match at the start alone, so this checks that the message
        // begins with the source name passed in.
        EXPECT_EQ(applied.error().message.rfind("my.json: localServices", 0), 0u);
        EXPECT_NE(applied.error().message.find(c.error), std::string::npos)
            << applied.error().message;
        // A refused section must leave the delay at its default, also in the cases where the delay
        // itself is the bad value.
        EXPECT_EQ(settings.adLoadDelay, platform::LocalServiceSettings{}.adLoadDelay);
    }
}

namespace {

// Runs a script on a fresh application and answers its trace as text.
std::string RunScript(const std::string& script, int* code = nullptr) {
    // Declared first and so destroyed last: the engine is gone before its folder is removed.
    DataFolder data;
    auto device = std::make_unique<platform::HeadlessDevice>(platform::ScreenSize{720, 1280}, "en");
    // Moving the unique_ptr into the engine does not move the device, so this reference stays
    // valid while the engine lives.
    platform::HeadlessDevice& deviceRef = *device;
    // Outlives the engine that writes to it, and is attached before the engine exists so that
    // start-up events are in the text as well.
    std::ostringstream trace;
    deviceRef.set_trace_stream(&trace);
    platform::EngineConfig config;
    config.assets_folder = std::filesystem::path(TAPLINE_SOURCE_DIR) / "assets";
    config.extra_asset_folders = {std::filesystem::path(TAPLINE_BINARY_DIR) / "generated"};
    config.data_folder = data.path();
    platform::Engine engine(std::move(device), config);
    platform::install_local_services(engine);
    EXPECT_TRUE(StartApplication(engine));
    platform::HeadlessRunner runner(engine, deviceRef, {});
    AddServiceCommands(runner);
    std::istringstream in(script);
    const int result = runner.run_script(in);
    if (code) *code = result;
    return trace.str();
}

} // namespace

TEST(ServiceCommands, AdAndPushCommandsDriveTheLocalServicesTheSameWayEveryRun) {
    // Both outcomes are set before the first frames line, so they are in place when the ads finish
    // loading within the 150 frames.
    const std::string script = "ad rewarded fail\n"
                               "ad interstitial fail\n"
                               "frames 150\n"
                               "push {\"GainJewel\": 30}\n"
                               "frames 5\n";
    int code = -1;
    const std::string first = RunScript(script, &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(first.find(R"("event":"ad","format":"rewarded","op":"fail")"), std::string::npos);
    EXPECT_NE(first.find(R"("event":"ad","format":"interstitial","op":"fail")"), std::string::npos);
    EXPECT_EQ(first.find(R"("format":"rewarded","op":"loaded")"), std::string::npos);
    EXPECT_NE(first.find(R"("event":"push","op":"open","data":{"GainJewel":30})"),
              std::string::npos);
    // Compares the complete text of two separate runs, so a wall-clock time or an unseeded random
    // number in the trace would break it.
    EXPECT_EQ(RunScript(script), first);
}

TEST(ServiceCommands, BadArgumentsFailTheLine) {
    // In order: an unknown outcome, a format the command does not take, a missing outcome, a
    // missing payload, JSON that is not an object, and JSON cut short.
    for (const char* line : {"ad rewarded maybe", "ad banner fail", "ad rewarded", "push",
                             "push [1]", "push {\"GainJewel\": "}) {
        SCOPED_TRACE(line);
        int code = -1;
        const std::string trace = RunScript(std::string(line) + "\n", &code);
        EXPECT_EQ(code, 1);
        EXPECT_NE(trace.find(R"("event":"error")"), std::string::npos);
    }
}
