/*
 * Drives the confirmation dialog the way the program does: a sender posts a MsgUIDialog, the
 * dialog shows its text and buttons, and a tap runs the matching action and hides it. The fixture
 * counts the three actions, so a test can tell which one ran and how often. Two time spans matter
 * throughout: the fade of 0.3 s and the 1 s in which a second confirmation is refused, even if it
 * belongs to a new message.
 */
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Label.h"
#include "framework/DwpoString.h"
#include "framework/UIDialogSure.h"
#include "framework/Prefabs.h"
#include "tests/framework/PanelTest.h"

using namespace engine;

namespace {

// Adds nothing to LogicBase; it exists so that the tests have an object to send messages from.
class Sender : public LogicBase { };

class UIDialogSureTest : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // The prefab must be registered before Instantiate can find it by its path.
        UIDialogSure::RegisterDefaultPrefab();
        dialog = Prefabs::Instantiate("Prefabs/UIDialogSure", canvasNode)->GetComponent<UIDialogSure>();
        sender = Node::Create("Logic")->AddComponent<Sender>();
        RunFrames(1);
    }
    // Builds a message wired to the counters but does not send it, so a test can still change its
    // fields first.
    std::shared_ptr<MsgUIDialog> Show(std::string text)
    {
        auto msg = std::make_shared<MsgUIDialog>();
        msg->ShowText = std::move(text);
        msg->FunSure = [this] { ++sure; };
        msg->FunCancle = [this] { ++cancle; };
        msg->FunDismiss = [this] { ++dismiss; };
        return msg;
    }
    void Send(std::shared_ptr<MsgUIDialog> msg) { sender->SendMsg(std::static_pointer_cast<MsgBase>(msg)); }
    std::string ButtonText(Button* b) { return b->GetNode()->GetComponentInChildren<Label>()->Text(); }

    UIDialogSure* dialog = nullptr;
    Sender* sender = nullptr;
    int sure = 0, cancle = 0, dismiss = 0;
};

} // namespace

TEST_F(UIDialogSureTest, ShowsTextLabelsAndButtonsAndStartsHidden)
{
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->ISDisplay());
    // The start position is the hidden one, the dialog's height plus 6000 below the origin.
    EXPECT_LT(dialog->GetNode()->Rect().anchoredPosition.y, -6000);
    auto msg = Show(DwpoString::GOHOME_TIP);
    msg->LeftText = "回去";
    msg->ShowFalse = false;
    Send(msg);
    EXPECT_TRUE(dialog->ISDisplay());
    EXPECT_EQ(dialog->TVTip->Text(), "是否确定回到主界面？");
    EXPECT_EQ(ButtonText(dialog->BtnSure), "回去");
    // No text was given for this button, so it keeps the default, even though ShowFalse hides it.
    EXPECT_EQ(ButtonText(dialog->BtnCancle), "取消");
    EXPECT_TRUE(dialog->BtnSure->GetNode()->ActiveSelf());
    EXPECT_FALSE(dialog->BtnCancle->GetNode()->ActiveSelf());
}

TEST_F(UIDialogSureTest, EachButtonRunsItsActionThenHides)
{
    struct Case {
        const char* button;
        int sure, cancle, dismiss;
    };
    for (auto [button, s, c, d] : std::initializer_list<Case> {
             { "sure", 1, 0, 0 }, { "cancle", 0, 1, 0 }, { "mask", 0, 0, 1 } }) {
        sure = cancle = dismiss = 0;
        Send(Show("x"));
        RunFor(0.3);
        Node* target = std::string(button) == "sure" ? dialog->BtnSure->GetNode()
            : std::string(button) == "cancle"        ? dialog->BtnCancle->GetNode()
                                                     : dialog->mBtnMask->GetNode();
        // Tap aims at a node's centre, and the centre of the mask lies behind the box, so the mask
        // needs a point of its own.
        if (std::string(button) == "mask") {
            // A corner of the dimmed area, away from the box.
            ui().UpdateLayout();
            EventSystem::Instance().InjectTap({ 20, 20 });
            RunFrames(1);
        } else {
            Tap(target);
        }
        EXPECT_EQ(sure, s) << button;
        EXPECT_EQ(cancle, c) << button;
        EXPECT_EQ(dismiss, d) << button;
        // Slightly longer than the fade, as the dialog counts as displayed until it ends.
        RunFor(0.35);
        EXPECT_FALSE(dialog->ISDisplay()) << button;
        RunFor(1.1); // past the confirm guard
    }
}

TEST_F(UIDialogSureTest, TwoConfirmationsWithinOneSecondRunOnce)
{
    Send(Show("first"));
    RunFor(0.3);
    Tap(dialog->BtnSure->GetNode());
    Tap(dialog->BtnSure->GetNode()); // a double tap on the fading dialog
    EXPECT_EQ(sure, 1);
    RunFor(0.3);
    Send(Show("second"));
    RunFor(0.3);
    // Refused, though the message is new: the interval belongs to the dialog and runs on across
    // messages. The dialog also stays up, so a refused tap does not hide it. After another 0.5 s,
    // about 1.1 s from the first tap, the confirmation goes through.
    Tap(dialog->BtnSure->GetNode()); // 0.6 s after the first
    EXPECT_EQ(sure, 1);
    EXPECT_TRUE(dialog->ISDisplay());
    RunFor(0.5);
    Tap(dialog->BtnSure->GetNode());
    EXPECT_EQ(sure, 2);
}

TEST_F(UIDialogSureTest, ANewDialogReplacesTheShownOneWithoutRunningItsActions)
{
    auto first = Show("first");
    Send(first);
    RunFor(0.3);
    auto second = Show("second");
    // Adds 10 instead of 1, so the final count shows which message's action ran.
    second->FunSure = [this] { sure += 10; };
    Send(second);
    EXPECT_EQ(sure + cancle + dismiss, 0);
    EXPECT_EQ(dialog->Msg, second);
    EXPECT_EQ(dialog->TVTip->Text(), "second");
    EXPECT_TRUE(dialog->ISDisplay());
    EXPECT_EQ(dialog->GetNode()->Rect().anchoredPosition, (Vec2 { 0, 0 })) << "hidden at once, shown again";
    RunFor(0.3);
    Tap(dialog->BtnSure->GetNode());
    EXPECT_EQ(sure, 10);
}

TEST_F(UIDialogSureTest, WithoutButtonsOnlyTheDimmedAreaClosesItAndOnlyWhenAllowed)
{
    for (bool canDismiss : { false, true }) {
        dismiss = 0;
        auto msg = Show("no buttons");
        msg->ShowSure = msg->ShowFalse = false;
        msg->CanClickDismiss = canDismiss;
        Send(msg);
        RunFor(0.3);
        EXPECT_FALSE(dialog->BtnSure->GetNode()->ActiveInHierarchy());
        EXPECT_FALSE(dialog->BtnCancle->GetNode()->ActiveInHierarchy());
        Tap(dialog->TVTip->GetNode()); // the box itself does nothing
        ui().UpdateLayout();
        EventSystem::Instance().InjectTap({ 20, 20 });
        RunFrames(1);
        RunFor(0.35);
        EXPECT_EQ(dismiss, canDismiss ? 1 : 0);
        EXPECT_EQ(dialog->ISDisplay(), !canDismiss);
        // The round with dismissing forbidden leaves the dialog up, so it is closed here to start
        // the next one from a hidden dialog.
        dialog->HideNow();
    }
}

TEST_F(UIDialogSureTest, HideMessageFadesTheDialogOut)
{
    Send(Show("x"));
    RunFor(0.3);
    Send(MsgUIDialog::Hide());
    // The hide message starts a normal fade, so the dialog still counts as displayed right after
    // it.
    EXPECT_TRUE(dialog->ISDisplay());
    RunFor(0.3);
    EXPECT_FALSE(dialog->ISDisplay());
    EXPECT_EQ(sure + cancle + dismiss, 0);
}

TEST_F(UIDialogSureTest, SecondDeleteConfirmationStaysUpWhenTheFirstConfirmOpensIt)
{
    // The settings screen asks twice; the second dialog may come from inside the first's action.
    int deleted = 0;
    auto first = std::make_shared<MsgUIDialog>();
    first->ShowText = DwpoString::Format(DwpoString::DELETE_ACCOUNT_TIP, 1);
    first->FunSure = [&] {
        auto second = std::make_shared<MsgUIDialog>();
        second->ShowText = DwpoString::Format(DwpoString::DELETE_ACCOUNT_TIP, 2);
        // Runs after the outer action has returned; that works because deleted is a local of the
        // test and not of that action.
        second->FunSure = [&] { ++deleted; };
        Send(second);
    };
    Send(first);
    RunFor(0.3);
    Tap(dialog->BtnSure->GetNode());
    // Longer than the fade: if the first confirmation still hid the dialog after its action, the
    // second message would be gone by now.
    RunFor(0.5);
    EXPECT_TRUE(dialog->ISDisplay());
    EXPECT_NE(dialog->TVTip->Text().find("当前为第2次确认"), std::string::npos);
    // Brings the time since the first confirmation to about 1.1 s, past the 1 s in which another
    // one is refused.
    RunFor(0.6);
    Tap(dialog->BtnSure->GetNode());
    EXPECT_EQ(deleted, 1);
}
