// The client program: builds the scene and runs the frame loop.
#include <cstdio>
#include <cstring>
#include <string>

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

void Usage()
{
    std::puts("usage: detective [--headless] [--log-level info|warning|error]");
}

} // namespace

int main(int argc, char** argv)
{
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--headless")
            headless = true;
        else if (arg == "--log-level" && i + 1 < argc) {
            std::string level = argv[++i];
            engine::Log::SetStderrLevel(level == "error" ? engine::eLogLevel::Error
                    : level == "warning"                 ? engine::eLogLevel::Warning
                                                         : engine::eLogLevel::Info);
        } else if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        }
    }
    (void)headless; // a window arrives with the SDL backend

    auto* root = engine::Node::Create("MsgCenter");
    root->AddComponent<MsgCenter>();
    engine::Node::Create("LogicEntry")->AddComponent<EntryProbe>();

    engine::HeadlessBackend backend(engine::HeadlessBackend::eClock::Real);
    int rc = engine::Engine::Instance().Run(backend);
    engine::Engine::Instance().Reset();
    return rc;
}
