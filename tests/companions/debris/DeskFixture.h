/*
 * Runs the desk screens against a whole client in one process: a canvas, preferences in a
 * temporary folder, a loopback server and catchers on the message bus. A test sets bodies with
 * Answer, drives a screen with Tap, waits with Until, then reads Seen for what was requested and
 * Toasts or the catchers for what was sent. The answer table is shared with the server's handler,
 * so a mutex guards it. The picture checks render one screen with and without its texts and
 * compare the pixels of each character's cell.
 */
#pragma once
// The detective's desk screens on a headless bus with the UI installed and
// the request executor talking to a scripted server on loopback: answers
// are set per command, every request is kept, and what the screens send to
// the controller, the top menu, the toasts and the guides is caught.
#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/media/BuiltinPictures.h"
#include "engine/media/Texture.h"
#include "engine/ui/Label.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "engine/platform/Preferences.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UISystem.h"
#include "framework/MsgRecords.h"
#include "framework/StoryMsgRecords.h"
#include "tests/net/NetFixture.h"
#include "tests/startup/update/UpdateFixture.h"

namespace desktest {

// `data` is pasted in as raw JSON, so it has to be a complete value such as {} or [1,2]. `msg`
// goes between quotes unescaped and must hold no quote or backslash.
inline std::string Ok(const std::string& data, const std::string& msg = "") { return R"({"code":1,"msg":")" + msg + R"(","data":)" + data + "}"; }
inline std::string Fail(const std::string& msg) { return R"({"code":0,"msg":")" + msg + R"("})"; }

// GoogleTest builds a new object for each test, so the answers start empty and the pointers below
// stay null until SetUp fills them.
class DeskTest : public testkit::NetTest {
protected:
    using AnswerFn = std::function<std::string(const testkit::ScriptedServer::Seen&)>;

    void SetUp() override
    {
        // The base goes first, because the server and centerNode used below come from it.
        NetTest::SetUp();
        engine::UISystem::Instance().Install();
        engine::UISystem::Instance().SetScreenSize(1920, 1080);
        canvasNode = engine::Node::Create("Canvas");
        canvasNode->AddComponent<engine::Canvas>();
#ifdef DS_UI_ASSETS
        engine::BuiltinPictures::SetAssetsFolder(DS_UI_ASSETS);
#endif
        engine::Tweens::Setup({});
        // A failed ASSERT leaves SetUp at once, and then ui, logic and audio would still be null.
        ASSERT_TRUE(engine::Preferences::Instance().Open(dir.File("prefs.json")).Ok());
        server.On([this](const httplib::Request& req, httplib::Response& res) {
            testkit::ScriptedServer::Seen seen;
            // Only params is filled, so an answer function can decide by the request's parameters
            // alone.
            seen.params = req.params;
            std::string cmd = req.get_param_value("cmd");
            AnswerFn answer;
            {
                // The function is copied under the lock and called after its release, so an answer
                // may itself call Answer without locking the mutex twice.
                std::lock_guard lock(mMutex);
                if (auto it = mAnswers.find(cmd); it != mAnswers.end())
                    answer = it->second;
            }
            // A command without an answer, or a request without cmd, still succeeds with an empty
            // object, so a test sets only the answers it needs.
            res.set_content(answer ? answer(seen) : Ok("{}"), "application/json");
        });
        auto* catchers = engine::Node::Create("Catchers", centerNode);
        // Toasts reads UIShowToast from this catcher, so that channel has to stay in the list.
        ui = catchers->AddComponent<testkit::Catcher<UIShowBase>>(std::vector<uint16_t> { ChannelUI::UIShowToast,
            ChannelUI::UISetDebris, ChannelUI::UIShowReadPoint, ChannelUI::UIShowGuide, ChannelUI::UIShowReasonNote });
        logic = catchers->AddComponent<testkit::Catcher<LogicBase>>(
            std::vector<uint16_t> { ChannelLogic::NextContent, ChannelLogic::CollectDebrisDone });
        audio = catchers->AddComponent<testkit::Catcher<AudioBase>>(std::vector<uint16_t> { ChannelAudio::EffectType });
    }
    void TearDown() override
    {
        NetTest::TearDown();
        engine::Preferences::Instance().Close();
    }

    // The answer of one command, made from the request.
    void Answer(int cmd, AnswerFn answer)
    {
        // Replaces any earlier answer of the command. The key is decimal text because cmd arrives
        // as a string parameter.
        std::lock_guard lock(mMutex);
        mAnswers[std::to_string(cmd)] = std::move(answer);
    }
    void Answer(int cmd, std::string body)
    {
        // The body is captured by value, so every request gets the same text until Answer is
        // called again.
        Answer(cmd, AnswerFn([body](const testkit::ScriptedServer::Seen&) { return body; }));
    }
    std::vector<testkit::ScriptedServer::Seen> Seen(int cmd) const
    {
        std::vector<testkit::ScriptedServer::Seen> out;
        for (auto& s : server.Requests())
            if (s.Param("cmd") == std::to_string(cmd))
                out.push_back(s);
        return out;
    }
    template <class Pred>
    bool Until(Pred done, double seconds = 30) { return RunUntilDone(done, seconds); }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : ui->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }
    bool Toasted(const std::string& text) const
    {
        for (auto& t : Toasts())
            if (t == text)
                return true;
        return false;
    }
    void Tap(engine::Node* n)
    {
        auto& sys = engine::UISystem::Instance();
        // The tap point is taken from the node's place on the screen, so the layout has to be
        // current before it is read.
        sys.UpdateLayout();
        engine::EventSystem::Instance().InjectTap(sys.ScreenCenterOf(n));
        RunFrames(1);
    }
    static std::string Artifact(const std::string& name)
    {
        std::filesystem::path folder = std::filesystem::current_path() / "test-artifacts" / "companions";
        std::filesystem::create_directories(folder);
        return (folder / name).string();
    }

    // Draws the screen with the software target and keeps the picture
    // (saved under test-artifacts/companions/ when named).
    std::shared_ptr<engine::Texture> Shot(const std::string& name)
    {
        engine::SoftwareRenderTarget target(engine::SoftwareRenderTarget::eAttach::OnDemand);
        // EXPECT rather than ASSERT, which compiles only in functions returning void; a caller has
        // to allow for a null picture.
        EXPECT_TRUE(target.Ok());
        target.Render();
        auto shot = target.Capture();
        EXPECT_TRUE(shot);
        if (shot && !name.empty()) {
            EXPECT_TRUE(shot->SavePNG(Artifact(name)).Ok());
        }
        return shot;
    }
    // A label's Chinese text is drawn as glyphs, not boxes: the font has
    // every character, and distinct characters leave distinct ink against
    // the picture of the same screen without the text (`blank`).
    void ExpectChineseDrawn(engine::Label* label, const engine::Texture& blank, const engine::Texture& shot, size_t atLeast = 2)
    {
        // `blank` must be as large as `shot`, since both are read at the same coordinates, and the
        // draw list must still describe the screen shown in `shot`.
        ASSERT_NE(label, nullptr);
        const engine::DrawItem* item = nullptr;
        for (auto& d : engine::UISystem::Instance().DrawList())
            if (d.graphic == label)
                item = &d;
        ASSERT_NE(item, nullptr) << label->Text() << " is not drawn";
        std::set<char32_t> seen;
        std::set<std::vector<bool>> patterns;
        for (const engine::LabelChar& c : label->Characters()) {
            EXPECT_TRUE(label->GetFont()->HasGlyph(c.code)) << "U+" << std::hex << uint32_t(c.code);
            // Passes over characters outside U+4E00 to U+9FFF, repeats, and whatever follows the
            // eighth distinct one. The insert comes before the size test, so with ten distinct
            // characters `seen` ends at 10 while `patterns` gets at most 8.
            if (c.code < 0x4E00 || c.code > 0x9FFF || !seen.insert(c.code).second || seen.size() > 8)
                continue;
            engine::Rect cell = item->toScreen.ApplyBounds(c.box);
            std::vector<bool> pattern;
            // The cell is clipped to the picture; one wholly outside gives an empty pattern and
            // fails the ink check.
            for (int y = std::max(0, int(cell.y)); y < std::min(shot.Height(), int(cell.YMax())); ++y)
                for (int x = std::max(0, int(cell.x)); x < std::min(shot.Width(), int(cell.XMax())); ++x) {
                    auto a = blank.GetPixel(x, y), b = shot.GetPixel(x, y);
                    // A pixel counts as ink when its channel differences add up to more than 60:
                    // 30+20+10 does not, 30+20+11 does.
                    pattern.push_back(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60);
                }
            EXPECT_GT(std::count(pattern.begin(), pattern.end(), true), 12) << "U+" << std::hex << uint32_t(c.code) << " leaves no ink"
                << " cell " << cell.x << "," << cell.y << " " << cell.width << "x" << cell.height << " label "
                << engine::UISystem::Instance().ScreenRectOf(label->GetNode()).x << "," << engine::UISystem::Instance().ScreenRectOf(label->GetNode()).y;
            patterns.insert(pattern);
        }
        // The demand is capped at 8, so an `atLeast` of 12 is met by eight distinct characters.
        EXPECT_GE(seen.size(), std::min<size_t>(atLeast, 8)) << label->Text();
        // Characters drawn as the same box leave equal patterns, which the set merges, so its size
        // falls short of the number of characters.
        EXPECT_EQ(patterns.size(), std::min<size_t>(seen.size(), 8)) << "every character of " << label->Text() << " has its own glyph";
    }

    // Checks the Chinese text of `labels` on the screen: a picture with them,
    // one with their texts emptied, and each label's glyphs between the two.
    void CheckChineseText(const std::string& name, const std::vector<engine::Label*>& labels)
    {
        auto shot = Shot(name);
        std::vector<std::string> texts;
        for (auto* label : labels) {
            texts.push_back(label->Text());
            label->SetText("");
        }
        RunFrames(1);
        auto blank = Shot(name.empty() ? "" : "blank_" + name);
        for (size_t i = 0; i < labels.size(); ++i)
            labels[i]->SetText(texts[i]);
        RunFrames(1);
        // The comparison uses this second picture, taken after the texts are restored, because
        // ExpectChineseDrawn reads the draw list as it is now. The first picture is only saved and
        // checked for null.
        auto again = Shot("");
        ASSERT_TRUE(shot && blank && again);
        for (auto* label : labels)
            ExpectChineseDrawn(label, *blank, *again);
    }

    testkit::TempDir dir;
    engine::Node* canvasNode = nullptr;
    testkit::Catcher<UIShowBase>* ui = nullptr;
    testkit::Catcher<LogicBase>* logic = nullptr;
    testkit::Catcher<AudioBase>* audio = nullptr;

private:
    std::mutex mMutex;
    std::map<std::string, AnswerFn> mAnswers;
};

} // namespace desktest
