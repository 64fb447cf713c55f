// Both tabs of the diary drawn for real by the software renderer: the diary
// at a section's end with its stamp and the way on, and the log with
// speakers' names, narration and a picture line.
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "reading/TypewriterText.h"
#include "engine/ui/Label.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "engine/ui/VirtualList.h"
#include "companions/dialy/ItemLogHelper.h"
#include <filesystem>
#include "framework/LogicBaseThread.h"
#include "tests/companions/dialy/DialyFixture.h"
#include "tests/reading/ScreenProbe.h"

using namespace dialytest;
using engine::Rect;

namespace {

// Renders the panel into a picture and counts pixels of a given colour inside the screen rectangle
// of a node. The limits are lower bounds, so small changes of font or layout don't break the test,
// while text that isn't drawn does.
class UIDialyScreenshotTest : public DialyTest {
protected:
    // Draws the current state once, saves it as a PNG under test-artifacts/companions in the
    // working directory and returns it for counting. If the capture fails, the expectation fails,
    // nothing is saved and null comes back, so callers assert the result before they use it.
    std::shared_ptr<engine::Texture> Shoot(const std::string& name)
    {
        engine::SoftwareRenderTarget target(engine::SoftwareRenderTarget::eAttach::OnDemand);
        EXPECT_TRUE(target.Ok());
        target.Render();
        auto shot = target.Capture();
        EXPECT_TRUE(shot);
        if (shot) {
            std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts" / "companions";
            std::filesystem::create_directories(dir);
            EXPECT_TRUE(shot->SavePNG((dir / name).string()).Ok());
        }
        return shot;
    }
    // Bright cream text pixels in a screen rectangle.
    static int Text(const engine::Texture& t, Rect r)
    {
        return screenprobe::CountPixels(t, r, [&](int x, int y) {
            auto p = t.GetPixel(x, y);
            // All three channels must be high, with the limits falling from red to blue. Cream and
            // white pass; the stamp's red fails on green and blue.
            return p.r > 170 && p.g > 150 && p.b > 120;
        });
    }
};

} // namespace

TEST_F(UIDialyScreenshotTest, TheDiaryAtASectionsEndAndTheLog)
{
    // This total is the 4 in the chapter line 章节 1/4.
    GlobalGameConfig::Instance().mConfigData.NovelInfo.emplace().rootchapters = 4;
    Script(50190, { DialyAnswer({ ChapterOf(1, { Section(10101, 1, "沈青禾冒雨来到侦探社：她的父亲，修钟匠沈伯钧，死在了从里面闩上的钟室里。"),
        Section(10102, 2, "你们在钟楼见到了守钟人。钟室的门闩上留着一道细细的勒痕。", "钟楼") }) }) });
    Open(true, 10102);
    // The way on appears last, after the text and the stamp, so waiting for it means the rest is
    // drawn. The extra second lets the button fade in before the shot.
    ASSERT_TRUE(RunUntilDone([&] { return panel->IsContinueShown(); }, 20));
    RunFor(1.0);
    auto diary = Shoot("dialy_diary_1920x1080.png");
    ASSERT_TRUE(diary);
    EXPECT_EQ(panel->mTVDialyChapter->Text(), "章节 1/4");
    for (auto& child : panel->mContentDialy->Children()) {
        auto* item = child->GetComponent<ItemDialyHelper>();
        EXPECT_GT(Text(*diary, engine::UISystem::Instance().ScreenRectOf(item->mTVTitle->GetNode())), 300) << "the section's title is drawn";
        EXPECT_GT(Text(*diary, engine::UISystem::Instance().ScreenRectOf(item->mTVDesc->GetNode())), 1500) << "its summary is drawn";
        Rect stamp = engine::UISystem::Instance().ScreenRectOf(item->mIVFinish->GetNode());
        // Red with little green or blue. The cream of the text can't be counted here, because its
        // green is above 150.
        EXPECT_GT(screenprobe::CountPixels(*diary, stamp, [&](int x, int y) {
            auto p = diary->GetPixel(x, y);
            return p.r > 140 && p.g < 90 && p.b < 90;
        }), 300) << "the red stamp";
    }
    Rect button = engine::UISystem::Instance().ScreenRectOf(panel->mPanelContinue->GetNode());
    // The colour handed over is that of a pixel 20 to the left of the button at half its height, a
    // sample of what lies around it.
    EXPECT_GT(screenprobe::CountInk(*diary, button, diary->GetPixel(int(button.x) - 20, int(button.Center().y))), 2000) << "the way on";

    // The log, from the menu: a speaker, narration, the lead and a picture.
    panel->Hide();
    // Lets the diary finish closing before the same panel is opened on the log.
    RunFor(1.0);
    centerNode->AddComponent<LogicBaseThread>();
    // Uses the NovelInfo put in place at the start of the test; without that there would be
    // nothing to dereference.
    GlobalGameConfig::Instance().mConfigData.NovelInfo->leadrole.roleid = 1;
    std::vector<JConInfo> nodes;
    auto line = [&](int conid, int type, int roleid, std::string name, std::string text) {
        JConInfo c;
        c.conid = conid;
        c.type = type;
        c.roledata.say.roleid = roleid;
        c.roledata.say.name = std::move(name);
        c.cont = std::move(text);
        nodes.push_back(c);
    };
    line(1, 0, 0, "", "雨下了一整夜，街角那盏灯还亮着。");
    line(2, 1, 2, "沈青禾", "我父亲死了。门是从里面闩上的，可我不相信那是意外。");
    // The file names this speaker 林默, but role 1 is the lead, so the log has to show 炽念 from
    // RoleNameList instead.
    line(3, 1, 1, "林默", "带我去看看。");
    line(4, 2, 0, "", "pic/clock.png");
    line(5, 0, 0, "", "钟楼的影子压在码头上，{big}第十三声{/big}钟响迟迟没有来。");
    JChapterinfo chapter;
    chapter.chapterid = 10101;
    chapter.confile = "chapters/10101.json";
    loader->files[chapter.confile] = engine::json::Write(nodes);
    GlobalGameConfig::Instance().mResData.chapter.push_back(chapter);
    // No choices and no branches, so the log is exactly the five lines of the chapter.
    Script(50525, { Ok("{\"checkoption\":[],\"checkbranch\":[]}") });
    MsgLogicDialy msg;
    msg.CurrChapterInfo = chapter;
    msg.ConID = 5;
    msg.RoleNameList = { { 1, "炽念" } };
    sender->SendMsg(msg);
    ASSERT_TRUE(RunUntilDone([&] { return logic->GetLogCount() == 5 && !logic->IsLogBusy(); }, 20));
    RunFor(1.0);
    auto logShot = Shoot("dialy_log_1920x1080.png");
    ASSERT_TRUE(logShot);
    auto [first, last] = panel->mLogList->VisibleRange();
    // All five lines fit on the screen, so an item exists for each index below and lies inside the
    // picture.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 4);
    auto* lead = panel->mLogList->ItemAt(2)->GetComponent<ItemLogHelper>();
    EXPECT_EQ(lead->mTVRoleName->Text(), "炽念");
    for (int i : { 0, 1, 2, 4 }) {
        auto* item = panel->mLogList->ItemAt(i)->GetComponent<ItemLogHelper>();
        engine::Label* text = item->mPanelRoleText->ActiveSelf() ? item->mTVRoleText : item->mTVAsideText;
        EXPECT_GT(Text(*logShot, engine::UISystem::Instance().ScreenRectOf(text->GetNode())), 400) << "line " << i;
    }
    Rect pic = engine::UISystem::Instance().ScreenRectOf(panel->mLogList->ItemAt(3)->GetComponent<ItemLogHelper>()->mPanelPic->GetNode());
    EXPECT_GT(Text(*logShot, pic), 200) << "the picture line's label";
}
