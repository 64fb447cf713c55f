/*
 * Builds the test client out of process-wide state: paths, preferences, the global config, the
 * network environment, the server address and the static reading state. ServeBuiltStory has to run
 * before Url and SetUpClient, which read the server's port and keys. SetUpClient resets the global
 * config, so LoadGameData belongs after it; PointAt sets the address separately. The Add functions
 * hang the screens and their logic on nodes, and ClientTest calls ResetClient after each test.
 */
#include "tests/e2e/E2EClient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "framework/LogicBaseThread.h"
#include "framework/Prefabs.h"
#include "frontend/menu/LogicMainMenu.h"
#include "frontend/menu/UIMainPanel.h"
#include "net/HttpReq.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "reading/LogicRead.h"
#include "reading/UIOption.h"
#include "reading/UIRead.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "story/JGameDataMaps.h"
#include "tests/server/ServerProcess.h"
#include "tools/storyc/PackageWriter.h"
#include "tools/storyc/ScriptParser.h"

namespace e2e {

// Parsing and compiling report into the same diagnostics object, so it is checked after each step.
// Nothing is written to disk unless both pass.
void CompileStory(const std::string& storyFile, const std::string& payloadKey, const std::string& assets, const std::string& story,
    storyc::CompiledStory& compiled)
{
    storyc::Diagnostics diagnostics;
    storyc::ScriptParser parser(diagnostics);
    ASSERT_TRUE(parser.ParsePath(std::string(E2E_STORIES) + "/" + storyFile)) << storyFile;
    ASSERT_FALSE(diagnostics.HasErrors()) << diagnostics.ToString();
    compiled = storyc::StoryCompiler(parser.Story(), diagnostics).Compile();
    ASSERT_FALSE(diagnostics.HasErrors()) << diagnostics.ToString();
    ASSERT_TRUE(storyc::PackageWriter(payloadKey).Write(compiled, assets, story));
}

void ServeBuiltStory(servertest::ServerProcess& server, const std::string& account, const std::string& password,
    std::string& payloadKey)
{
    const std::string build = DS_BUILD_DIR;
    // With exceptions switched off, a missing or malformed file gives a discarded value, which the
    // is_object check then turns into a test failure.
    auto settings = nlohmann::json::parse(std::ifstream(build + "/settings.json"), nullptr, false);
    ASSERT_TRUE(settings.is_object()) << "the build's settings.json is missing";
    payloadKey = settings.value("payloadKey", "");
    server.SetSetting("payloadkey", payloadKey);
    ASSERT_TRUE(server.AddUser(account, password));
    ASSERT_TRUE(server.Start(build + "/story-server"));
}

std::string Url(const servertest::ServerProcess& server) { return "http://127.0.0.1:" + std::to_string(server.Port()); }

void PointAt(const std::string& url) { SYSTEM_DEFINE::ServerUrlInfo = JServerUrl { url, url, { url } }; }

// `app` is a copy, so the keys filled in here do not reach the caller's settings.
void SetUpClient(const servertest::ServerProcess& server, AppSettings app, const std::string& dataDir, const std::string& prefsFile,
    const std::string& assets, const std::string& deviceId)
{
    engine::Paths::SetPersistentDataPath(dataDir);
    engine::Paths::SetStreamingAssetsPath(assets);
    ASSERT_TRUE(engine::Preferences::Instance().Open(prefsFile).Ok());
    GlobalPath::InitPersistentDataPath();
    GlobalGameConfig::Instance().Reset();
    app.appKey = server.AppKey();
    if (app.payloadKey.empty())
        app.payloadKey = server.PayloadKey();
    app.serverPublicKey = server.PublicKey();
    app.Apply();
    // The two overrides below come last, so that neither Reset nor UseClientDefaults can replace
    // them.
    NetEnvironment::Reset();
    NetEnvironment::UseClientDefaults();
    // Captures the id by value, because the function outlives the reference argument.
    NetEnvironment::Instance().DeviceId = [deviceId] { return deviceId; };
    NetEnvironment::Instance().VersionName = [] { return std::string("1.0.0"); };
}

void LoadGameData(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    // The extra parentheses around the first iterator make this a variable; without them it would
    // parse as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto maps = JGameDataMaps::FormJson(text);
    ASSERT_TRUE(maps) << maps.Error();
    GlobalGameConfig::Instance().mResData = std::move(maps.Value());
}

void ResetClient()
{
    UIRead::mReadState = eReadingState::Normal;
    SYSTEM_DEFINE::ServerUrlInfo.reset();
    NetEnvironment::Reset();
    GlobalGameConfig::Instance().Reset();
    engine::Preferences::Instance().Close();
    // The paths go back first and GlobalPath is initialised again after them, the same order as in
    // SetUpClient.
    engine::Paths::Reset();
    GlobalPath::InitPersistentDataPath();
}

HttpReq* AddRequests(engine::Node* root)
{
    root->AddComponent<LogicBaseThread>();
    return engine::Node::Create("HttpReq", root)->AddComponent<HttpReq>();
}

LogicMainMenu* AddMainMenu(engine::Node* canvas)
{
    // The prefab must be registered before it can be instantiated by name.
    UIMainPanel::RegisterDefaultPrefab();
    auto* panel = Prefabs::Instantiate("Prefabs/UIMainPanel", canvas)->GetComponent<UIMainPanel>();
    auto* menu = engine::Node::Create("LogicMainMenu")->AddComponent<LogicMainMenu>();
    menu->mUI = panel;
    panel->mLogic = menu;
    return menu;
}

// Only the view gets a link here, to its controller; the pair holds the controller first.
std::pair<LogicRead*, UIRead*> AddReading(engine::Node* canvas)
{
    UIRead::RegisterDefaultPrefab();
    auto* read = engine::Node::Create("LogicRead")->AddComponent<LogicRead>();
    auto* view = Prefabs::Instantiate(UIRead::PREFAB, canvas)->GetComponent<UIRead>();
    view->mLogic = read;
    return { read, view };
}

UIOption* AddOptions(engine::Node* canvas)
{
    UIOption::RegisterDefaultPrefab();
    return Prefabs::Instantiate(UIOption::PREFAB, canvas)->GetComponent<UIOption>();
}

void ClientTest::SetUp()
{
    BusTest::SetUp();
    UIRead::mReadState = eReadingState::Normal;
}

void ClientTest::TearDown()
{
    // The bus is torn down while the client state still stands; only then is that state reset.
    BusTest::TearDown();
    ResetClient();
}

void ShownRecorder::Start()
{
    MsgIds = { ChannelUI::UIReadingContent };
    RegistMsg(MsgIds);
}

void ShownRecorder::AnalysisMsg(MsgBase& msg)
{
    const JConInfo& con = msg.As<MsgUIOption>().Con;
    // Compares with the last entry only: nodes 1, 1, 2, 1 are kept as 1, 2, 1. The empty check
    // protects back().
    if (!oncePerNode || shown.empty() || shown.back().conid != con.conid)
        shown.push_back(con);
}

// Writes 16-bit PCM at 8000 Hz. Half a second gives 4000 samples, 8000 data bytes and a RIFF size
// of 8036.
void WriteSilence(const std::string& path, double seconds)
{
    const uint32_t rate = 8000;
    const uint32_t samples = static_cast<uint32_t>(seconds * rate);
    const uint32_t bytes = samples * 2;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    std::string zeros(bytes, '\0');
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

} // namespace e2e
