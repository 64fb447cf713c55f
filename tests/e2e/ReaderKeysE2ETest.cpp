// The reader's keys and mouse end to end: a compiled story served by the real
// storyserver on loopback, read on the reading screen with the panels a
// window has over it (system menu, settings, diary, dialogs, toasts), every
// input going through the engine's event system as the window's backend
// hands it on.
#include <functional>
#include <string>
#include <vector>

#include "companions/dialy/LogicDialy.h"
#include "companions/dialy/UIDialy.h"
#include "companions/readlog/DBReadLogManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UISystem.h"
#include "framework/PanelStack.h"
#include "framework/UIDialogSure.h"
#include "framework/UIToast.h"
#include "frontend/setting/UISetting.h"
#include "frontend/setting/UISystemM.h"
#include "reading/ReaderInput.h"
#include "story/ReadingPrefs.h"
#include "tests/e2e/StoryE2EFixture.h"

namespace {

using engine::eKey;
using engine::EventSystem;
using storye2e::StoryE2ETest;

// Drives the reader by injected keys, clicks and wheel turns and then looks at panels, reading
// state and recorded lines. Each test calls OpenKeys first, since the component pointers are null
// until then; Settle brings a test back to plain reading between inputs.
class ReaderKeysE2ETest : public StoryE2ETest {
protected:
    // The two hooks are static and their lambdas capture this fixture, so they are emptied before
    // the fixture goes. Left set, they would point at a destroyed object in the next test.
    void TearDown() override
    {
        ReaderInput::SetFullscreen = nullptr;
        ReaderInput::IsFullscreen = nullptr;
        StoryE2ETest::TearDown();
    }

    // The story, the window's panels over the reading screen in the window's
    // order, and the reader's input on them; reading starts at its first line.
    void OpenKeys(bool withReadLog = false)
    {
        Open("keys.story");
        // The prefabs are registered first because the Instantiate calls below find them by path.
        UISystemM::RegisterDefaultPrefab();
        UISetting::RegisterDefaultPrefab();
        UIDialy::RegisterDefaultPrefab();
        UIDialogSure::RegisterDefaultPrefab();
        UIToast::RegisterDefaultPrefab();
        // The panel and its logic hold pointers to each other, and both are set by hand here. The
        // tests reach the log's state through dialy->mLogic, so that link has to be in place
        // before a test opens the log.
        auto* dialyLogic = engine::Node::Create("LogicDialy")->AddComponent<LogicDialy>();
        dialy = Prefabs::Instantiate(UIDialy::PREFAB, Root())->GetComponent<UIDialy>();
        dialy->HideNow();
        dialy->mLogic = dialyLogic;
        dialyLogic->mUI = dialy;
        system = Prefabs::Instantiate(UISystemM::PREFAB, Root())->GetComponent<UISystemM>();
        setting = Prefabs::Instantiate(UISetting::PREFAB, Root())->GetComponent<UISetting>();
        dialog = Prefabs::Instantiate("Prefabs/UIDialogSure", Root())->GetComponent<UIDialogSure>();
        Prefabs::Instantiate("Prefabs/UIToast", Root());
        // Both hooks of the reading screen go to the same log component: a line marked read
        // through DOSaveLog is the one HasRead later finds by its conid. Without the flag the
        // screen keeps whatever hooks it had.
        if (withReadLog) {
            readLog = engine::Node::Create("DBReadLogManager")->AddComponent<DBReadLogManager>();
            view->IsNodeRead = [this](const JConInfo& con) { return readLog->HasRead(con.conid); };
            view->MarkNodeRead = [this](const JConInfo& con) { readLog->DOSaveLog(con); };
        }
        input = engine::Node::Create("ReaderInput")->AddComponent<ReaderInput>();
        input->mRead = view;
        input->mLogic = read;
        input->mCanvas = Root();
        input->mLogPanel = dialy;
        // Asks the panel afresh at each call, so the answer follows the log's scroll position at
        // the moment the wheel turns.
        input->LogAtEnd = [this] { return dialy->LogAtEnd(); };
        // The fixture's flag plays the window here: what SetFullscreen stores, IsFullscreen
        // reports, and returning true tells the caller that the switch worked.
        ReaderInput::IsFullscreen = [this] { return fullscreen; };
        ReaderInput::SetFullscreen = [this](bool on) {
            fullscreen = on;
            return true;
        };
        RunFrames(2);
        StartReading();
        ASSERT_TRUE(UntilShown(1));
        // The first line has to be typed out and the keys unblocked before a test begins, or its
        // first key would meet a screen that is still busy.
        ASSERT_TRUE(Until([&] { return !view->ISRunningText() && !view->KeysBlocked(); }, 20));
    }

    // Sends the key down and nothing more, so the key counts as held until Release is called.
    // Tests of Ctrl and H rely on this to look at the state while the key is down.
    void Press(eKey key, int modifiers = engine::MOD_NONE)
    {
        EventSystem::Instance().InjectKey(key, modifiers);
        RunFrames(2);
    }
    void Release(eKey key)
    {
        EventSystem::Instance().InjectKeyUp(key);
        RunFrames(2);
    }
    engine::Vec2 Middle() const
    {
        auto size = engine::UISystem::Instance().ScreenSize();
        return { size.x / 2, size.y / 2 };
    }
    // Down and up are both queued before a frame runs, at the same point, so they make one click
    // and not a drag.
    void RightClick()
    {
        EventSystem::Instance().InjectPointerDown(Middle(), engine::ePointerButton::Right);
        EventSystem::Instance().InjectPointerUp(Middle(), engine::ePointerButton::Right);
        RunFrames(2);
    }
    // A positive y turns the wheel up, which opens the log; a negative one turns it down, which
    // closes the log once it is at its end.
    void Wheel(float y)
    {
        EventSystem::Instance().InjectScroll(Middle(), { 0, y });
        RunFrames(2);
    }
    UIBase* Top() { return PanelStack::Top(Root()); }
    // Asks for the log page as well as the panel, because the panel being shown does not by itself
    // mean that its log page is the active one.
    bool LogShown() { return dialy->ISDisplay() && dialy->mPanelLog->ActiveInHierarchy(); }
    // Nothing over the reading screen, normal reading, the last line typed.
    void Settle()
    {
        // Closes one panel per round from the top and gives each half a second to go. The limit of
        // six keeps a panel that refuses to close from hanging the test; the check after the loop
        // then reports it.
        for (int i = 0; i < 6 && Top() != view; ++i) {
            PanelStack::Close(Top());
            RunFor(0.5);
        }
        ASSERT_EQ(Top(), view);
        // Takes back what an earlier key may have left behind: automatic or fast reading, or a
        // hidden text panel.
        view->ChangeReadState(eReadingState::Normal);
        view->SetTextHidden(false);
        ASSERT_TRUE(Until([&] { return !view->ISRunningText() && !view->KeysBlocked(); }, 20));
        // Waits out the click guard with a small margin, so that an input sent right after Settle
        // is not swallowed by it.
        RunFor(UIRead::CLICK_GUARD_SECONDS + 0.05);
    }

    UIDialy* dialy = nullptr;
    UISystemM* system = nullptr;
    UISetting* setting = nullptr;
    UIDialogSure* dialog = nullptr;
    DBReadLogManager* readLog = nullptr;
    ReaderInput* input = nullptr;
    bool fullscreen = false;
};

TEST_F(ReaderKeysE2ETest, EachKeyAndButtonDoesItsOneThing)
{
    OpenKeys();
    struct Case {
        const char* name;
        std::function<void()> input;
        std::function<bool()> done;
    };
    // The table's lambdas capture this by reference, so each row compares with the count taken
    // just before its own input, not with the zero it starts at.
    size_t before = 0;
    // Rows run in this order. Settle does not touch full screen, so the Alt+Enter row, which
    // expects to come back to the window, has to follow the F11 row. It also checks the count,
    // because plain Enter would have read on.
    const std::vector<Case> cases = {
        { "Space reads on", [&] { Press(eKey::Space); }, [&] { return ShownCount() > before; } },
        { "Enter reads on", [&] { Press(eKey::Enter); }, [&] { return ShownCount() > before; } },
        { "A reads by itself", [&] { Press(eKey::A); }, [&] { return UIRead::mReadState == eReadingState::Auto; } },
        { "F reads fast", [&] { Press(eKey::F); }, [&] { return UIRead::mReadState == eReadingState::Fast; } },
        { "Tab reads fast", [&] { Press(eKey::Tab); }, [&] { return UIRead::mReadState == eReadingState::Fast; } },
        { "Ctrl held reads fast", [&] { Press(eKey::Ctrl); }, [&] { return UIRead::mReadState == eReadingState::Fast; } },
        { "Ctrl let go reads normally again", [&] { Press(eKey::Ctrl); Release(eKey::Ctrl); },
            [&] { return UIRead::mReadState == eReadingState::Normal; } },
        { "H held hides the text panel", [&] { Press(eKey::H); }, [&] { return view->TextHidden(); } },
        { "H let go shows it again", [&] { Press(eKey::H); Release(eKey::H); }, [&] { return !view->TextHidden(); } },
        { "Esc opens the system menu", [&] { Press(eKey::Escape); }, [&] { return system->ISDisplay() && Top() == system; } },
        { "a right click opens the system menu", [&] { RightClick(); }, [&] { return system->ISDisplay() && Top() == system; } },
        { "Page Up opens the log", [&] { Press(eKey::PageUp); }, [&] { return LogShown(); } },
        { "the wheel up opens the log", [&] { Wheel(1); }, [&] { return LogShown(); } },
        { "F11 goes full screen", [&] { Press(eKey::F11); }, [&] { return fullscreen && ReadingPrefs::Fullscreen(); } },
        { "Alt+Enter goes back to the window", [&] { Press(eKey::Enter, engine::MOD_ALT); },
            [&] { return !fullscreen && !ReadingPrefs::Fullscreen() && ShownCount() == before; } },
    };
    // The count is taken after Settle, since lines may still be shown while the previous row's
    // automatic or fast reading is being stopped. A failing row is reported by name and the
    // remaining rows still run.
    for (const auto& c : cases) {
        Settle();
        before = ShownCount();
        c.input();
        EXPECT_TRUE(Until(c.done, 20)) << c.name;
    }
}

TEST_F(ReaderKeysE2ETest, OneEscClosesOnePanelFromTheTop)
{
    OpenKeys();
    Press(eKey::Escape);
    ASSERT_TRUE(Until([&] { return system->ISDisplay(); }, 10));
    // The system menu's volume button opens the settings over it, their
    // button back to the menu a question over both.
    system->mBtnVolumn->Press();
    ASSERT_TRUE(Until([&] { return setting->ISDisplay(); }, 10));
    setting->OnHomeClick();
    ASSERT_TRUE(Until([&] { return dialog->ISDisplay(); }, 10));
    ASSERT_EQ(Top(), dialog);

    struct Step {
        const char* closes;
        UIBase* panel;
    };
    // Listed from the top panel down, the reverse of the order in which they were opened. Each
    // round waits for its own panel to go before the next Esc is sent.
    for (auto [closes, panel] : std::vector<Step> { { "the question", dialog }, { "the settings", setting }, { "the system menu", system } }) {
        Press(eKey::Escape);
        EXPECT_TRUE(Until([&] { return !panel->ISDisplay(); }, 10)) << closes;
        EXPECT_TRUE(view->ISDisplay()) << "one press closed " << closes << " and no more";
    }
    EXPECT_TRUE(view->ISDisplay()) << "the question was answered no: still reading";
    EXPECT_EQ(Top(), view);
    // With nothing over the reading screen the next press opens the menu again.
    Press(eKey::Escape);
    EXPECT_TRUE(Until([&] { return system->ISDisplay(); }, 10));
}

TEST_F(ReaderKeysE2ETest, WheelDownAtTheEndOfTheLogClosesIt)
{
    OpenKeys();
    // Four more lines are read so that the log has entries to show; the guard is waited out each
    // time so that the next Space counts.
    for (int i = 0; i < 4; ++i) {
        Press(eKey::Space);
        ASSERT_TRUE(Until([&] { return !view->ISRunningText(); }, 10));
        RunFor(UIRead::CLICK_GUARD_SECONDS + 0.05);
    }
    Wheel(1);
    // The panel can be on screen before its entries are there, so the wait also asks for a log
    // that is no longer busy and not empty.
    ASSERT_TRUE(Until([&] { return LogShown() && !dialy->mLogic->IsLogBusy() && dialy->mLogic->GetLogCount() > 0; }, 30));
    RunFrames(3);
    // Up the log first: the wheel down there scrolls it and does not close it.
    dialy->mScrollView->SetVerticalNormalizedPosition(1);
    RunFrames(1);
    // Position 1 is the top and 0 the bottom. If all entries fit into the view, it is at its end
    // even at the top, and a wheel down would rightly close it; the check is then left out.
    if (!dialy->mScrollView->AtVerticalEnd()) {
        Wheel(-1);
        EXPECT_TRUE(dialy->ISDisplay()) << "not at the end yet";
    }
    dialy->mScrollView->SetVerticalNormalizedPosition(0);
    RunFrames(1);
    Wheel(-1);
    EXPECT_TRUE(Until([&] { return !dialy->ISDisplay(); }, 10));
    EXPECT_EQ(Top(), view);
}

TEST_F(ReaderKeysE2ETest, ReadingKeysDoNothingUnderAShownPanel)
{
    OpenKeys();
    struct Cover {
        const char* name;
        std::function<void()> open;
        UIBase* panel;
    };
    // The panel pointers are copied into the table as it is built, so OpenKeys has to have filled
    // them by now.
    const std::vector<Cover> covers = {
        { "system menu", [&] { Press(eKey::Escape); }, system },
        { "settings", [&] { view->SendMsg(MsgData<eReadTopMenuType>(ChannelLogic::TopMenuClick, eReadTopMenuType::TYPE_SYSTEM)); }, setting },
        { "question", [&] {
             MsgUIDialog question;
             question.ShowText = "是否确定回到主界面？";
             view->SendMsg(question);
         },
            dialog },
        { "log", [&] { Press(eKey::PageUp); }, dialy },
    };
    // Esc is not in the list because it does act under a panel: it closes the top one.
    const std::vector<std::pair<const char*, eKey>> keys = { { "Space", eKey::Space }, { "Enter", eKey::Enter }, { "A", eKey::A },
        { "F", eKey::F }, { "Tab", eKey::Tab }, { "Ctrl", eKey::Ctrl }, { "H", eKey::H }, { "Page Up", eKey::PageUp } };
    for (const auto& cover : covers) {
        Settle();
        cover.open();
        ASSERT_TRUE(Until([&] { return cover.panel->ISDisplay(); }, 20)) << cover.name;
        // Taken once the cover is up, so a line shown while it was opening is not blamed on the
        // keys.
        const size_t before = ShownCount();
        for (auto [name, key] : keys) {
            Press(key);
            Release(key);
            EXPECT_EQ(UIRead::mReadState, eReadingState::Normal) << name << " under the " << cover.name;
            EXPECT_FALSE(view->TextHidden()) << name << " under the " << cover.name;
        }
        // The wheel is tried after the keys, and the extra second gives a line that was set going
        // late the time to appear before the count is compared.
        Wheel(1);
        RunFor(1.0);
        EXPECT_EQ(ShownCount(), before) << "the reading went on under the " << cover.name;
        EXPECT_EQ(Top(), cover.panel) << "nothing opened over the " << cover.name;
    }
}

TEST_F(ReaderKeysE2ETest, FastReadingHeldStopsAtTheFirstLineNeverRead)
{
    OpenKeys(true);
    // Four lines read by hand are in the read log.
    for (int i = 0; i < 3; ++i) {
        // The first line is already on screen from OpenKeys, so three presses bring the second,
        // third and fourth: 1 + 3 = 4 lines in the log.
        Press(eKey::Space);
        ASSERT_TRUE(Until([&] { return !view->ISRunningText(); }, 10));
        RunFor(UIRead::CLICK_GUARD_SECONDS + 0.05);
    }
    ASSERT_EQ(Last().conid, Id("four"));
    for (const char* label : { "one", "two", "three", "four" })
        EXPECT_TRUE(readLog->HasRead(Id(label))) << label;
    EXPECT_FALSE(readLog->HasRead(Id("five")));

    struct Case {
        const char* name;
        bool skipUnread;
        const char* stopsAt; // none: runs past the lines never read
    };
    // Both passes start over from the first line with the same log behind them; what differs is
    // whether unread text may be skipped.
    for (auto [name, skipUnread, stopsAt] : std::vector<Case> { { "read text only", false, "five" }, { "all text", true, nullptr } }) {
        ReadingPrefs::SetSkipUnread(skipUnread);
        // From the start again: the first four lines are known now.
        recorder->shown.clear();
        // The recorder was just emptied, so the wait for one shown line means the restarted
        // reading. Last must not be called before that wait succeeds, as there is no last line
        // yet.
        StartReading();
        ASSERT_TRUE(UntilShown(1)) << name;
        ASSERT_TRUE(Until([&] { return !view->ISRunningText() && !view->KeysBlocked(); }, 20)) << name;
        Press(eKey::Ctrl);
        if (stopsAt) {
            // The new line and the return to normal reading need not come in the same frame. The
            // wait ends at whichever is seen first, and one more frame lets the other follow.
            ASSERT_TRUE(Until([&] { return UIRead::mReadState == eReadingState::Normal || Last().conid == Id(stopsAt); }, 30)) << name;
            RunFrames(1);
            EXPECT_EQ(UIRead::mReadState, eReadingState::Normal) << name;
            EXPECT_EQ(Last().conid, Id(stopsAt)) << name;
            EXPECT_TRUE(view->ISRunningText()) << name << ": the new line is typed at the reader's speed";
            RunFor(2.0);
            EXPECT_EQ(Last().conid, Id(stopsAt)) << name << ": holding Ctrl on does not read on";
        } else {
            // With four lines known, an eighth shown line can be reached only by running past the
            // fifth.
            EXPECT_TRUE(UntilShown(8, 30)) << name << ": fast reading ran on past the lines never read";
            EXPECT_EQ(UIRead::mReadState, eReadingState::Fast) << name;
        }
        // In the first pass reading is normal already and letting go must leave it so; in the
        // second this is what ends fast reading.
        Release(eKey::Ctrl);
        EXPECT_EQ(UIRead::mReadState, eReadingState::Normal) << name;
    }
}

} // namespace
