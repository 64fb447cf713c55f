#pragma once
// A headless bus with the request executor: MsgCenter, HttpReq and a sending
// component, the network environment pinned to known values, a scripted
// server on loopback as the game and login server, and a payload key.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "framework/MonoBase.h"
#include "net/HttpReq.h"
#include "net/MsgHttpBack.h"
#include "net/MsgNetHttp.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "net/payload/AesEncryptUtil.h"
#include "tests/engine/net/ScriptedServer.h"
#include "tests/testkit/BusWatcher.h"

namespace testkit {

// A logic component that sends requests and listens for their back ids.
class NetSender : public LogicBase {
public:
    struct Back {
        uint16_t id;
        std::string json;
        bool loadingShown;
        std::shared_ptr<MsgHttpBack> msg;
    };
    std::vector<uint16_t> listen;
    std::vector<Back> backs;
    std::vector<std::string>* events = nullptr;

    void Start() override
    {
        MsgIds = listen;
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override
    {
        auto* back = msg.TryAs<MsgHttpBack>();
        backs.push_back({ msg.MsgId, back ? back->JsonMsg : std::string(), mUILoading != nullptr,
            back ? std::static_pointer_cast<MsgHttpBack>(back->shared_from_this()) : nullptr });
        if (events)
            events->push_back("back " + std::to_string(msg.MsgId));
    }
};

class NetTest : public BusTest {
protected:
    static constexpr const char* kAppKey = "0123456789abcdef0123456789abcdef";
    static constexpr const char* kPayloadKey = "PayloadKey123456";

    void SetUp() override
    {
        BusTest::SetUp();
        NetEnvironment::Reset();
        auto& env = NetEnvironment::Instance();
        env.AppKey = kAppKey;
        env.VersionCode = [] { return std::string("17"); };
        env.VersionName = [] { return std::string("1.2.0"); };
        env.DeviceId = [] { return std::string("dev-1"); };
        env.OperatingSystem = [] { return std::string("Linux 6.1 Debian"); };
        env.DeviceModel = [] { return std::string("  Test Box  "); };
        env.SubChannel = [] { return std::string("sub"); };
        env.NowMilliseconds = [this] { return now; };
        AesEncryptUtil::SetPayloadKey(kPayloadKey);
        SYSTEM_DEFINE::ServerUrlInfo = JServerUrl { server.Url(), server.Url(), { server.Url() } };

        netNode = engine::Node::Create("Net", centerNode);
        httpReq = netNode->AddComponent<HttpReq>();
        senderNode = engine::Node::Create("Sender");
        sender = senderNode->AddComponent<NetSender>();
    }
    void TearDown() override
    {
        SYSTEM_DEFINE::ServerUrlInfo.reset();
        NetEnvironment::Reset();
        BusTest::TearDown();
    }

    // Lets the sender and the executor start before a request is sent.
    void StartComponents() { RunFrames(1); }

    // Frames until `done`, pausing each frame so loopback traffic moves.
    // Request time-outs run on the steady clock, so a time-out test takes its
    // seconds of real time; the wait's cap is generous on both clocks.
    template <class Pred>
    bool RunUntilDone(Pred done, double simSeconds = 30)
    {
        return backend.RunUntil(done, simSeconds, 0.005);
    }
    bool RunUntilIdle(double simSeconds = 30)
    {
        return RunUntilDone([this] { return httpReq->Running() == 0; }, simSeconds);
    }

    int64_t now = 1700000000000;
    ScriptedServer server { 16 };
    engine::Node* netNode = nullptr;
    HttpReq* httpReq = nullptr;
    engine::Node* senderNode = nullptr;
    NetSender* sender = nullptr;
};

} // namespace testkit
