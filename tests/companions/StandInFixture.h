#pragma once
// Stand-in panels on a headless bus with the UI installed: a sender for the
// controller's messages and a catcher for what the stand-ins send back.
#include <memory>
#include <vector>

#include "companions/UIScreenStandIn.h"
#include "framework/StoryMsgRecords.h"
#include "tests/framework/PanelTest.h"

namespace standintest {

class Sender : public LogicBase { };

// Keeps every logic message a stand-in sends back to the controller.
class LogicCatcher : public LogicBase {
public:
    void Start() override
    {
        MsgIds = { ChannelLogic::NextContent, ChannelLogic::CollectDebrisDone, ChannelLogic::RetryAsk, ChannelLogic::MenuShow,
            ChannelLogic::CommitOption };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override { got.push_back(msg.shared_from_this()); }
    int Count(uint16_t id) const
    {
        int n = 0;
        for (auto& m : got)
            n += m->MsgId == id;
        return n;
    }
    std::vector<std::shared_ptr<MsgBase>> got;
};

class StandInTest : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        auto* logic = engine::Node::Create("Logic");
        sender = logic->AddComponent<Sender>();
        catcher = logic->AddComponent<LogicCatcher>();
        RunFrames(1);
    }

    UIScreenStandIn* Screen(std::vector<uint16_t> ids, bool headless)
    {
        auto* panel = UIStandIn::Create<UIScreenStandIn>(canvasNode, "ScreenStandIn", headless);
        panel->mScreenIds = std::move(ids);
        return panel;
    }
    void Send(std::shared_ptr<MsgBase> msg) { sender->SendMsg(std::move(msg)); }

    Sender* sender = nullptr;
    LogicCatcher* catcher = nullptr;
};

} // namespace standintest
