/*
 * Checks how the message centre routes messages by id to managers and how a manager passes them to
 * its listeners. Listeners register in Start, so a test adds them, runs a frame, and then sends.
 * Each one appends its name and the id to a shared trace, and an optional reaction lets it send,
 * register or throw in the middle of a dispatch. The order of the trace shows whether a message
 * was handled at once or had to wait for the current one to finish.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/LogicBridgeBase.h"
#include "framework/MonoBase.h"
#include "framework/MsgCenter.h"
#include "framework/UIBase.h"
#include "framework/UILoading.h"
#include "tests/testkit/BusWatcher.h"

using engine::eLogLevel;
using engine::Node;

namespace {

// Shared by the listeners of a test and global, so it outlives the test; the fixture's SetUp
// empties it.
std::vector<std::string> gTrace;

// A listener that records what it hears and can run a reaction.
template <class Base>
class Listener : public Base {
public:
    // The ids are just stored here. Nothing is heard until Start registers them, which takes a
    // frame.
    Listener(std::string name, std::vector<uint16_t> ids)
        : mName(std::move(name)), mIds(std::move(ids))
    {
    }
    void Start() override
    {
        // Base is a template parameter, so its members are found only through this->.
        this->MsgIds = mIds;
        this->RegistMsg(this->MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override
    {
        // Recorded before the reaction runs, so whatever the reaction triggers comes later in the
        // trace, and a throwing handler still leaves its entry.
        gTrace.push_back(mName + ":" + std::to_string(msg.MsgId));
        if (react)
            react(msg);
    }
    std::function<void(MsgBase&)> react;
    std::string mName;
    std::vector<uint16_t> mIds;
};

using LogicListener = Listener<LogicBase>;
using UIListener = Listener<UIBase>;

class BusDispatchTest : public testkit::BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        gTrace.clear();
    }
    template <class T>
    T* Add(std::string name, std::vector<uint16_t> ids)
    {
        auto* t = Node::Create(name)->AddComponent<T>(name, std::move(ids));
        return t;
    }
    void Send(uint16_t id) { center->SendMsg(MsgBase::CreateMsg(id)); }
};

} // namespace

TEST_F(BusDispatchTest, GameEntryIsSentATenthOfASecondAfterStart)
{
    testkit::BusWatcher watcher;
    Add<LogicListener>("entry", { ChannelLogic::GameEntry });
    RunFrames(6); // 0.1 s from the first frame's Start
    EXPECT_EQ(watcher.Count(ChannelLogic::GameEntry), 0);
    // At 60 frames a second the 0.1 s delay is six frames long; two more take the clock safely
    // past it.
    RunFrames(2);
    EXPECT_EQ(watcher.Count(ChannelLogic::GameEntry), 1);
    EXPECT_EQ(gTrace, std::vector<std::string>({ "entry:6000" }));
    EXPECT_EQ(engine::Engine::Instance().targetFrameRate, 60);
    EXPECT_TRUE(engine::Engine::Instance().screenNeverSleep);
}

TEST_F(BusDispatchTest, ListenersRunInRegistrationOrderAndTwiceWhenRegisteredTwice)
{
    Add<LogicListener>("a", { 6011 });
    Add<LogicListener>("b", { 6011, 6011 });
    RunFrames(1);
    Send(6011);
    EXPECT_EQ(gTrace, std::vector<std::string>({ "a:6011", "b:6011", "b:6011" }));
}

TEST_F(BusDispatchTest, MessagesToTheDispatchingManagerWaitInOrder)
{
    auto* a = Add<LogicListener>("a", { 6011 });
    Add<LogicListener>("b", { 6011, 6012, 6013, 6015 });
    RunFrames(1);
    // The logic manager is busy with 6011 while this runs, so the three messages are pooled. That
    // is why "a:sent" and b's turn at 6011 come before any of them.
    a->react = [a](MsgBase&) {
        a->SendMsg(uint16_t(6012));
        a->SendMsg(uint16_t(6013));
        a->SendMsg(uint16_t(6015));
        gTrace.push_back("a:sent");
    };
    Send(6011);
    EXPECT_EQ(gTrace, std::vector<std::string>({ "a:6011", "a:sent", "b:6011", "b:6012", "b:6013", "b:6015" }));
    // A flag left set would make later messages wait as if a dispatch were still running.
    EXPECT_FALSE(center->m_LogicM->Analising);
    EXPECT_TRUE(center->m_LogicM->MsgPool.empty());
}

TEST_F(BusDispatchTest, AnIdleManagerHandlesAtOnceAndItsReplyWaits)
{
    auto* logic = Add<LogicListener>("logic", { 6011, 6012 });
    auto* ui = Add<UIListener>("ui", { 14 });
    RunFrames(1);
    logic->react = [logic](MsgBase& m) {
        // The reply 6012 comes back to this same listener. Without the check it would send 14
        // again, get another 6012, and never stop.
        if (m.MsgId != 6011)
            return;
        logic->SendMsg(uint16_t(14));
        gTrace.push_back("logic:after-ui");
    };
    ui->react = [ui](MsgBase&) { ui->SendMsg(uint16_t(6012)); };
    Send(6011);
    // The UI manager is idle, so 14 is handled inside logic's SendMsg call. Its reply goes to the
    // logic manager, which is still busy with 6011, so 6012 comes last.
    EXPECT_EQ(gTrace, std::vector<std::string>({ "logic:6011", "ui:14", "logic:after-ui", "logic:6012" }));
}

TEST_F(BusDispatchTest, AListenerAddedDuringDispatchHearsTheCurrentMessage)
{
    auto* a = Add<LogicListener>("a", { 6011 });
    RunFrames(1);
    LogicListener* late = nullptr;
    a->react = [&](MsgBase&) {
        if (late)
            return;
        // Created with no ids, so its own Start has nothing to add; the direct RegistMsg puts it
        // in the list while 6011 is still being passed on.
        late = Node::Create("late")->AddComponent<LogicListener>("late", std::vector<uint16_t> {});
        late->RegistMsg({ 6011 });
    };
    Send(6011);
    EXPECT_EQ(gTrace, std::vector<std::string>({ "a:6011", "late:6011" }));
}

TEST_F(BusDispatchTest, UnregisteringHeadsAndOnlyLinks)
{
    auto* a = Add<LogicListener>("a", { 6011 });
    auto* b = Add<LogicListener>("b", { 6011 });
    auto* c = Add<LogicListener>("c", { 6011, 6012 });
    RunFrames(1);
    // a is the first link for 6011, so removing it must make b the new head without losing c.
    a->UnRegistMsg({ 6011 });
    Send(6011);
    EXPECT_EQ(gTrace, std::vector<std::string>({ "b:6011", "c:6011" }));

    c->UnRegistMsg({ 6012 });
    // c was the only listener for 6012, so the entry itself goes, and sending that id then logs an
    // error instead of finding an empty chain.
    EXPECT_EQ(center->m_LogicM->DicEventNodes.count(6012), 0u);
    Send(6012);
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "MsgCenter6012 had not registed"));

    // b never registered for 6013; this logs a warning and leaves its other registration alone.
    b->UnRegistMsg({ 6013 });
    EXPECT_TRUE(log.Contains(eLogLevel::Warning, "had not rigist6013LogicManager"));
}

TEST_F(BusDispatchTest, ADestroyedComponentHearsNothingAndOthersKeepTheirOrder)
{
    Add<LogicListener>("a", { 6011 });
    auto* b = Add<LogicListener>("b", { 6011 });
    Add<LogicListener>("c", { 6011 });
    RunFrames(1);
    // b is the middle link, so its removal has to join a directly to c.
    Node::Destroy(b->GetNode());
    RunFrames(1);
    Send(6011);
    EXPECT_EQ(gTrace, std::vector<std::string>({ "a:6011", "c:6011" }));
}

TEST_F(BusDispatchTest, RoutingByRangeAndOutOfRangeIds)
{
    Add<Listener<AudioBase>>("audio", { 12345 });
    RunFrames(1);
    Send(12345);
    EXPECT_EQ(gTrace, std::vector<std::string>({ "audio:12345" }));
    Send(15000);
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "msg id had not define id==15000"));
}

TEST_F(BusDispatchTest, AThrowingHandlerSkipsOnlyItself)
{
    auto* a = Add<LogicListener>("a", { 6011 });
    Add<LogicListener>("b", { 6011, 6012 });
    RunFrames(1);
    // Sends before it throws: the pooled 6012 must still be delivered once b has heard 6011.
    a->react = [a](MsgBase&) {
        a->SendMsg(uint16_t(6012));
        throw std::runtime_error("handler broke");
    };
    Send(6011);
    EXPECT_EQ(gTrace, std::vector<std::string>({ "a:6011", "b:6011", "b:6012" }));
    EXPECT_FALSE(center->m_LogicM->Analising);
    EXPECT_TRUE(log.Contains(eLogLevel::Exception, "handler broke"));
    // A wrong record type is a throw too.
    a->react = [](MsgBase& m) { (void)m.As<MsgUIToast>(); };
    // 6011 arrives as a plain MsgBase, so asking for a MsgUIToast throws, and the busy flag must
    // be cleared on this way out too.
    Send(6011);
    EXPECT_FALSE(center->m_LogicM->Analising);
}

TEST_F(BusDispatchTest, ToastLoadingAndShowFlags)
{
    auto* ui = Add<UIListener>("toast", { ChannelUI::UIShowToast });
    RunFrames(1);
    std::string text;
    ui->react = [&](MsgBase& m) { text = m.As<MsgUIToast>().Text; };
    ui->ShowToast("");
    // An empty text is replaced by the default failure message.
    EXPECT_EQ(text, "操作失败");
    ui->ShowToast("登录成功", eToastIconType::TYPE_RIGHT);
    EXPECT_EQ(text, "登录成功");

    ui->ShowLoading();
    auto* first = ui->mUILoading;
    ui->ShowLoading();
    // Showing twice reuses the one loading node, so a single hide is enough and the second finds
    // nothing to remove.
    EXPECT_EQ(ui->mUILoading, first);
    EXPECT_TRUE(first->IsShown());
    ui->HideLoading();
    ui->HideLoading();
    EXPECT_EQ(ui->mUILoading, nullptr);
    // The pointer is cleared at once, but the child count is checked after a frame; first must not
    // be used from here on.
    RunFrames(1);
    EXPECT_EQ(ui->GetNode()->ChildCount(), 0u);

    MsgBaseUI shown(5);
    MsgData<int> data(6007, 3);
    MsgBase bare(6011);
    EXPECT_TRUE(shown.ISShow());
    EXPECT_TRUE(data.ISShow());
    // A bare record reports false, unlike the UI and data records above, which are made showing.
    EXPECT_FALSE(bare.ISShow());
    EXPECT_FALSE(MsgUIDialog::Hide()->ISShow());
    // Ids map to the base id of their manager, and 8999 still falls in the range that begins at
    // 6000.
    EXPECT_EQ(FrameSetting::GetManagerID(8999), 6000);
}

TEST_F(BusDispatchTest, UnhandledIdsAreLoggedWithTheTypeName)
{
    auto* a = Add<LogicListener>("a", { 6011 });
    // Called directly, so the listener needs neither a frame nor a registration first.
    a->LogUnhandled(MsgBase(6099));
    EXPECT_TRUE(log.Contains(eLogLevel::Info, "Listener<LogicBase>还未实现该消息功能 msg.MsgId=6099"));
}

TEST_F(BusDispatchTest, BridgeListenersAnnounceThemselvesWhenTheyStart)
{
    struct Bridge : Listener<ResBase> {
        using Listener<ResBase>::Listener;
    };
    // Adds no code of its own, so the announcement has to come from LogicBridgeBase.
    struct MyLogic : LogicBridgeBase { };
    auto* bridge = Add<Bridge>("bridge", { ChannelRes::AddBridgeListener });
    IBridgeListener* got = nullptr;
    // Set before the frame runs, because the announcement is sent during that first frame.
    bridge->react = [&](MsgBase& m) { got = m.As<MsgData<IBridgeListener*>>().data; };
    auto* logic = Node::Create("logic")->AddComponent<MyLogic>();
    RunFrames(1);
    EXPECT_EQ(got, static_cast<IBridgeListener*>(logic));
}
