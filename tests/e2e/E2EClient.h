#pragma once
// The pieces every end-to-end test puts together before its own: a story
// compiled and served by the real storyserver on loopback, the client's
// folders, keys and game data as a reader's, the request path, the main menu
// and the reading screen. Each helper that can fail asserts; call it inside
// ASSERT_NO_FATAL_FAILURE so the set-up stops where it failed.
#include <string>
#include <utility>
#include <vector>

#include "framework/MonoBase.h"
#include "framework/StoryMsgRecords.h"
#include "startup/AppSettings.h"
#include "tests/testkit/BusWatcher.h"
#include "tools/storyc/StoryCompiler.h"

namespace engine {
class Node;
}
namespace servertest {
class ServerProcess;
}
class HttpReq;
class LogicMainMenu;
class LogicRead;
class UIOption;
class UIRead;

namespace e2e {

// Compiles tests/e2e/stories/`storyFile` and writes the client's packages to
// `assets` and the server's story to `story`, encrypted with `payloadKey`.
void CompileStory(const std::string& storyFile, const std::string& payloadKey, const std::string& assets, const std::string& story,
    storyc::CompiledStory& compiled);

// Serves the story the build compiled (encrypted with the build's payload
// key, which the server takes; its other keys are its own) with the account
// `account`. The build's payload key goes to `payloadKey`.
void ServeBuiltStory(servertest::ServerProcess& server, const std::string& account, const std::string& password,
    std::string& payloadKey);

std::string Url(const servertest::ServerProcess& server);
// Every request of the client goes to `url`.
void PointAt(const std::string& url);

// The client as a reader's: its data in `dataDir`, its preferences in
// `prefsFile`, the packaged content in `assets`, the settings `app` with the
// server's keys put in (the server's payload key unless `app` has one), and
// this device's id.
void SetUpClient(const servertest::ServerProcess& server, AppSettings app, const std::string& dataDir, const std::string& prefsFile,
    const std::string& assets, const std::string& deviceId);

// The game data as the client reads its packaged file.
void LoadGameData(const std::string& file);

// What SetUpClient and the pieces below changed, put back for the next test.
void ResetClient();

// The main thread's call queue and the request sender on `root`.
HttpReq* AddRequests(engine::Node* root);
// The main menu's panel on `canvas` and its logic, wired to each other.
LogicMainMenu* AddMainMenu(engine::Node* canvas);
// The reading controller and the reading screen on `canvas`, wired.
std::pair<LogicRead*, UIRead*> AddReading(engine::Node* canvas);
// The choice panel on `canvas`.
UIOption* AddOptions(engine::Node* canvas);

// A test on the message bus whose client state (folders, settings, server
// address, game data, reading state) is put back after it.
class ClientTest : public testkit::BusTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Every node the reading screen was handed, in order; with `oncePerNode` the
// pages of one node count once.
class ShownRecorder : public UIShowBase {
public:
    std::vector<JConInfo> shown;
    bool oncePerNode = false;
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
};

// A silent mono WAV file of `seconds`, as a voice or music of a test story.
void WriteSilence(const std::string& path, double seconds);

} // namespace e2e
