#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "reading/ReadEnums.h"
#include "story/StoryEnums.h"
#include "tests/companions/StandInFixture.h"

using namespace standintest;

namespace {

using Make = std::function<std::shared_ptr<MsgBase>(int& calls)>;

// One message a screen receives and what it hands back: a callback of the
// message (counted in `calls`) or a logic message `sent` to the controller.
struct Case {
    const char* name;
    std::vector<uint16_t> ids; // the screen's UI ids
    Make make;
    uint16_t sent;      // the logic message handed back, or 0
    int window;         // continuations once the reader closed it
    int headless;       // continuations in a headless run
    bool closesItself;  // no button: it goes by itself (notes)
};

template <class T>
std::shared_ptr<MsgBase> Ptr(T msg)
{
    return std::static_pointer_cast<MsgBase>(std::make_shared<T>(std::move(msg)));
}

// Only an ending that goes on carries ActionHide; for the other one the table expects a MenuShow
// message instead, and none at all in a headless run.
Make Finish(bool goesOn)
{
    return [goesOn](int& calls) {
        MsgUIFinish finish;
        finish.Title = "你倒在了钟声里";
        finish.Desc = "精神力耗尽了。";
        if (goesOn)
            finish.ActionHide = [&calls] { ++calls; };
        return Ptr(finish);
    };
}

Make AskTip(eAskTipType type)
{
    // The callback holds `calls` by reference, so the caller's counter must outlive the message.
    return [type](int& calls) {
        MsgData<eAskTipType> tip(ChannelUI::UIShowAskTip, type);
        tip.Func = [&calls] { ++calls; };
        return Ptr(tip);
    };
}

template <class T>
Make Plain(T msg)
{
    // Each call copies the captured message, so both table tests send an object of their own.
    return [msg](int&) { return Ptr(msg); };
}

const std::vector<Case>& Cases()
{
    using namespace ChannelUI;
    // The two counts are totals over both ways back. The failed questioning carries a callback and
    // also names RetryAsk, yet expects 1, so just one of the two may arrive. The questioning start
    // carries a callback too but expects 0: it must not be called.
    static const std::vector<Case> cases = {
        { "ending the story goes on from", { UIFinishState }, Finish(true), 0, 1, 1, false },
        { "ending of the story", { UIFinishState }, Finish(false), ChannelLogic::MenuShow, 1, 0, false },
        { "questioning failed", { UIShowAskTip }, AskTip(eAskTipType::ASK_TIP_TYPE_FAIL), ChannelLogic::RetryAsk, 1, 1, false },
        { "reasoning banner", { UIShowAskTip }, AskTip(eAskTipType::ASK_TIP_TYPE_REASON), 0, 1, 1, true },
        { "questioning starts", { UIShowAskTip }, AskTip(eAskTipType::ASK_TIP_TYPE_START), 0, 0, 0, true },
        { "settings", { UISettingState }, Plain(MsgSetting()), 0, 0, 0, false },
        { "system menu", { UISystemState }, Plain(MsgSystemM()), 0, 0, 0, false },
        { "credits", { UIShowMaker }, Plain(MsgMaker()), 0, 0, 0, false },
        { "share", { UIShowShare }, Plain(MsgShare()), 0, 0, 0, false },
        { "guide", { UIShowGuide }, Plain(MsgData<eGuideType>(UIShowGuide, eGuideType::TYPE_DEBRIS)), 0, 0, 0, false },
    };
    return cases;
}

} // namespace

class StandInsTest : public StandInTest {
protected:
    UIBase* Build(const Case& c, bool headless)
    {
        // Drops the messages of the row before, which Handed() would otherwise count again.
        catcher->got.clear();
        UIBase* panel = Screen(c.ids, headless);
        RunFrames(1);
        return panel;
    }
    // A `sent` of 0 means the row names no logic message, so only the callback counts.
    int Handed(const Case& c, int calls) const { return calls + (c.sent ? catcher->Count(c.sent) : 0); }
    void Done(UIBase* panel)
    {
        engine::Node::Destroy(panel->GetNode());
        RunFrames(1);
    }
};

TEST_F(StandInsTest, HandsBackOnceWhenTheReaderClosesIt)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        UIBase* panel = Build(c, false);
        int calls = 0;
        Send(c.make(calls));
        // No frame runs between sending and this check, so the panel has to show during delivery.
        EXPECT_TRUE(panel->ISDisplay());
        RunFrames(2);
        EXPECT_EQ(Handed(c, calls), 0) << "handed back before the reader acted";
        if (!c.closesItself)
            Tap(static_cast<UIStandIn*>(panel)->mBtnMain->GetNode());
        // A note gets the longer run because nothing taps it; the others only need their tap to
        // take effect.
        RunFor(c.closesItself ? 6 : 1);
        EXPECT_FALSE(panel->ISDisplay());
        EXPECT_EQ(Handed(c, calls), c.window);
        // Running on catches a second hand-back that comes late, after the panel has closed.
        RunFor(6);
        EXPECT_EQ(Handed(c, calls), c.window);
        Done(panel);
    }
}

TEST_F(StandInsTest, HeadlessNeverBlocksNorShows)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        UIBase* panel = Build(c, true);
        int calls = 0;
        Send(c.make(calls));
        EXPECT_FALSE(panel->ISDisplay());
        RunFrames(2);
        // Nobody taps here, so a count of 1 has to come within these two frames by itself.
        EXPECT_EQ(Handed(c, calls), c.headless);
        RunFor(6);
        EXPECT_EQ(Handed(c, calls), c.headless);
        EXPECT_FALSE(panel->ISDisplay());
        Done(panel);
    }
}

// Replacing a shown ending drops its continuation: closing the panel afterwards runs only that of
// the second message.
TEST_F(StandInsTest, ASecondMessageReplacesTheShownOne)
{
    auto* panel = Screen({ ChannelUI::UIFinishState }, false);
    RunFrames(1);
    int first = 0, second = 0;
    auto finish = [](const char* title, int& calls) {
        auto msg = std::make_shared<MsgUIFinish>();
        msg->Title = title;
        msg->ActionHide = [&calls] { ++calls; };
        return msg;
    };
    Send(finish("第一个结局", first));
    Send(finish("第二个结局", second));
    EXPECT_EQ(panel->mTVLines->Text().find("第一个结局"), std::string::npos);
    EXPECT_NE(panel->mTVLines->Text().find("第二个结局"), std::string::npos);
    Tap(panel->mBtnMain->GetNode());
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // A message without the show flag closes the ending as its button does.
    Send(finish("第三个结局", first));
    auto hide = std::make_shared<MsgUIFinish>();
    hide->Show = false;
    Send(hide);
    EXPECT_FALSE(panel->ISDisplay());
    // The third ending counts into `first` again, which was still 0 because the replaced ending
    // never ran its callback.
    EXPECT_EQ(first, 1);
}

