// The client program: reads its flags, opens its log, builds the scene and
// runs the frame loop until the reader quits.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ClientOptions.h"
#include "app/LogFile.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "framework/MonoBase.h"
#include "framework/MsgCenter.h"

namespace {

// Stands in for the start-up logic until it exists: hears GameEntry and ends
// the run, so a headless run goes through the bus start-up and exits.
class EntryProbe : public LogicBase {
public:
    void Start() override
    {
        MsgIds = { ChannelLogic::GameEntry };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override
    {
        if (msg.MsgId == ChannelLogic::GameEntry) {
            engine::Log::Info("GameEntry received; the start-up sequence is not built yet");
            engine::Engine::Instance().Quit();
        }
    }
};

std::string DefaultDataDir()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/detective-story";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/detective-story";
    return "detective-story-data";
}

} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    auto parsed = ClientOptions::Parse(argc, argv, exitCode);
    if (!parsed)
        return exitCode;
    ClientOptions options = parsed.Value();
    engine::Log::SetStderrLevel(options.logLevel);

    if (options.dataDir.empty())
        options.dataDir = DefaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    LogFile logFile(options.dataDir + "/client.log");

    auto* root = engine::Node::Create("MsgCenter");
    root->AddComponent<MsgCenter>();
    engine::Node::Create("LogicEntry")->AddComponent<EntryProbe>();

    engine::HeadlessBackend backend(engine::HeadlessBackend::eClock::Real);
    int rc = engine::Engine::Instance().Run(backend);
    engine::Engine::Instance().Reset();
    return rc;
}
