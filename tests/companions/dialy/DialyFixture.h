/*
 * Joins a real UIDialy panel and a real LogicDialy by hand and feeds them scripted server bodies.
 * A test queues bodies with Script, sends the opening message with Open or OpenAt, waits with
 * UntilItems, then reads Items, Toasts, NextContents or Requests. The script table is shared with
 * the server's handler and guarded by a mutex.
 */
#pragma once
// The diary panel and its logic on a headless bus with the UI installed, a
// scripted game server on loopback, chapter files answered from memory and
// catchers for what the panel sends.
#include <string>
#include <vector>

#include "companions/dialy/ItemDialyHelper.h"
#include "companions/dialy/LogicDialy.h"
#include "companions/dialy/UIDialy.h"
#include "engine/media/BuiltinPictures.h"
#include "engine/platform/Preferences.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UISystem.h"
#include "framework/Prefabs.h"
#include "net/AnswerRecords.h"
#include "startup/GlobalGameConfig.h"
#include "tests/reading/ReadFixture.h"

namespace dialytest {

using readtest::Fail;
using readtest::Ok;

// Chapter id, index and texts vary by test; the session flag and the time are fixed, so sections
// made here differ only in what the caller passes.
inline JDialyInfo Section(int chapterid, int index, std::string intro, std::string title = "雨夜来客")
{
    JDialyInfo d;
    d.chapterid = chapterid;
    d.index = index;
    d.title = std::move(title);
    d.intro = std::move(intro);
    d.issession = 1;
    d.fltime = "2026-12-25 08:00";
    return d;
}

inline JParentDialyInfo ChapterOf(int index, std::vector<JDialyInfo> sections)
{
    JParentDialyInfo p;
    p.index = index;
    p.sublist = std::move(sections);
    return p;
}

// The list itself becomes the data part of a successful answer; an empty list therefore still
// answers with success.
inline std::string DialyAnswer(const std::vector<JParentDialyInfo>& list) { return Ok(engine::json::Write(list)); }

class DialyTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        // The order matters: the base supplies server and centerNode, the canvas must exist before
        // the panel is put under it, and the prefab must be registered before it is instantiated.
        NetTest::SetUp();
        GlobalGameConfig::Instance().Reset();
        ASSERT_TRUE(engine::Preferences::Instance().Open(dir.File("prefs.json")).Ok());
        engine::UISystem::Instance().Install();
        engine::UISystem::Instance().SetScreenSize(1920, 1080);
        canvasNode = engine::Node::Create("Canvas");
        canvasNode->AddComponent<engine::Canvas>();
#ifdef DS_UI_ASSETS
        engine::BuiltinPictures::SetAssetsFolder(DS_UI_ASSETS);
#endif
        engine::Tweens::Setup({});
        server.On([this](const httplib::Request& req, httplib::Response& res) {
            std::string cmd = req.get_param_value("cmd");
            std::lock_guard lock(mMutex);
            std::string body = Ok("{}");
            // Bodies are used up in order, but the last one stays: with {A, B} the requests get A,
            // B, B and so on. A command with no script, or an empty one, gets a successful empty
            // object.
            if (auto it = mScript.find(cmd); it != mScript.end() && !it->second.empty()) {
                body = it->second.front();
                if (it->second.size() > 1)
                    it->second.erase(it->second.begin());
            }
            res.set_content(body, "application/json");
        });

        auto* res = engine::Node::Create("Res", centerNode);
        loader = res->AddComponent<readtest::MemoryLoader>();
        ui = res->AddComponent<testkit::Catcher<UIShowBase>>(std::vector<uint16_t> { ChannelUI::UIShowToast, ChannelUI::UIShowPropPhoto });
        logicCatcher = res->AddComponent<testkit::Catcher<LogicBase>>(std::vector<uint16_t> { ChannelLogic::NextContent });

        UIDialy::RegisterDefaultPrefab();
        panel = Prefabs::Instantiate(UIDialy::PREFAB, canvasNode)->GetComponent<UIDialy>();
        panel->HideNow();
        logic = engine::Node::Create("LogicDialy")->AddComponent<LogicDialy>();
        // Panel and logic are pointed at each other before StartComponents, so both links are
        // already set when the components start.
        panel->mLogic = logic;
        logic->mUI = panel;
        StartComponents();
    }
    void TearDown() override
    {
        engine::Preferences::Instance().Close();
        NetTest::TearDown();
        // The configuration is a shared instance that outlives the fixture, so it is reset here as
        // well as in SetUp to keep one test's changes from the next.
        GlobalGameConfig::Instance().Reset();
    }

    void Script(int cmd, std::vector<std::string> bodies)
    {
        // Replaces whatever is left of the command's earlier script instead of adding to it.
        std::lock_guard lock(mMutex);
        mScript[std::to_string(cmd)] = std::move(bodies);
    }
    int Requests(int cmd) const
    {
        int n = 0;
        // Each comparison adds 1 or 0, so the result counts the requests of this command since the
        // server began keeping them.
        for (auto& s : server.Requests())
            n += s.Param("cmd") == std::to_string(cmd);
        return n;
    }

    // Opens the diary as a section's end does (typeWrite) or as the top menu does.
    void Open(bool typeWrite, int chapterid = 10101)
    {
        // Type and TypeWrite are set together, and both ids are -1, so the message names a chapter
        // but no node in it.
        MsgLogicDialy msg;
        msg.Type = typeWrite ? 1 : 0;
        msg.TypeWrite = typeWrite;
        msg.CurrChapterInfo.chapterid = chapterid;
        msg.ConID = -1;
        msg.PConID = -1;
        sender->SendMsg(msg);
    }
    void OpenAt(const JChapterinfo& chapter, int conid, int pconid = -1, int type = 0)
    {
        // TypeWrite is not set here and keeps the message's default, even when `type` is 1.
        MsgLogicDialy msg;
        msg.Type = type;
        msg.CurrChapterInfo = chapter;
        msg.ConID = conid;
        msg.PConID = pconid;
        sender->SendMsg(msg);
    }

    std::vector<ItemDialyHelper*> Items() const
    {
        // Children already marked for destruction are left out, so a rebuilt list is not counted
        // together with the old one. The order is that of the content node's children.
        std::vector<ItemDialyHelper*> out;
        for (auto& child : panel->mContentDialy->Children())
            if (!child->IsPendingDestroy())
                if (auto* item = child->GetComponent<ItemDialyHelper>())
                    out.push_back(item);
        return out;
    }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : ui->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }
    int NextContents() const { return static_cast<int>(logicCatcher->All<MsgBase>(ChannelLogic::NextContent).size()); }
    // Having more than n items also ends the wait, so a test that needs an exact number has to
    // check Items().size() afterwards.
    bool UntilItems(size_t n) { return RunUntilDone([&] { return Items().size() >= n; }, 10); }

    testkit::TempDir dir;
    engine::Node* canvasNode = nullptr;
    readtest::MemoryLoader* loader = nullptr;
    testkit::Catcher<UIShowBase>* ui = nullptr;
    testkit::Catcher<LogicBase>* logicCatcher = nullptr;
    UIDialy* panel = nullptr;
    LogicDialy* logic = nullptr;

private:
    std::mutex mMutex;
    // Keyed by the command number as text, the form in which cmd arrives; the handler removes
    // bodies from it as they are served.
    std::map<std::string, std::vector<std::string>> mScript;
};

} // namespace dialytest
