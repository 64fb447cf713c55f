/*
 * Gives a reading test both ends of the controller: what it is fed and what it sends out. A test
 * scripts server answers per command, adds chapters to the shared GlobalGameConfig and their
 * content to the loader, then starts reading, taps or commits options through messages. What
 * LogicRead sends in return collects in the three catchers and the fake view, where the counting
 * and listing helpers read it. Chapters must be added before StartRead looks them up, and the
 * config is reset around each test.
 */
#pragma once
// A reading controller on a headless bus: a scripted game server on
// loopback, a content loader answering 9001 from memory, a stand-in for the
// reading view, and catchers for the UI, logic and audio messages it sends.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/json/Json.h"
#include "engine/media/AudioClip.h"
#include "framework/ResMsgRecords.h"
#include "reading/IReadView.h"
#include "reading/LogicRead.h"
#include "startup/GlobalGameConfig.h"
#include "tests/net/NetFixture.h"
#include "tests/startup/update/UpdateFixture.h"

namespace readtest {

// Holds no reading logic: a test sets the fields the controller asks about, and the calls it makes
// are kept as lists or counters to check afterwards. ShowBtnFast is the exception and leaves no
// trace.
class FakeReadView : public IReadView {
public:
    eReadingState state = eReadingState::Normal;
    std::vector<eNextState> nextStates;
    std::vector<bool> nextClickActive;
    std::vector<float> splashSeconds;
    bool typing = false;
    int completed = 0;
    int autoNext = 0;
    bool displayed = true;
    std::string preBG = "room.png";

    eReadingState ReadState() const override { return state; }
    void ChangeReadState(eReadingState s) override { state = s; }
    void ChangeNextState(eNextState s) override { nextStates.push_back(s); }
    void ShowBtnFast(bool) override { }
    void SetNextClickActive(bool active) override { nextClickActive.push_back(active); }
    bool ISRunningText() const override { return typing; }
    void CompleteText() override { ++completed; }
    void AutoNextCont() override { ++autoNext; }
    // Takes no time: done runs before this call returns, so the controller carries on within the
    // same call, and only the requested length is kept for checking.
    void ShowChapterSplash(const JChapterinfo&, float seconds, std::function<void()> done) override
    {
        splashSeconds.push_back(seconds);
        if (done)
            done();
    }
    std::string PreBGPath() const override { return preBG; }
    bool IsDisplayed() const override { return displayed; }
    // Pages cut as a panel too small for them would cut them (page → its parts).
    std::map<std::string, std::vector<std::string>> cuts;
    // A page without an entry in cuts comes back whole as a single part. With cuts["AB"] set to
    // "A" and "B", the page "AB" comes back as those two parts.
    std::vector<std::string> FitPages(const std::string& page) override
    {
        auto it = cuts.find(page);
        return it == cuts.end() ? std::vector<std::string> { page } : it->second;
    }
};

// Answers text loads from `files` (by path) and audio loads for the names in
// `audio`; everything else is answered as a failed load. With `hold` set,
// text loads wait in `held` until Release.
class MemoryLoader : public ResBase {
public:
    std::map<std::string, std::string> files;
    std::set<std::string> audio;
    bool hold = false;
    std::vector<std::shared_ptr<MsgResSingleFileInfo>> held;

    void Start() override
    {
        MsgIds = { ChannelRes::GetSingleFiles };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override
    {
        auto* load = msg.TryAs<MsgResSingleFileInfo>();
        // Without a callback there is nobody to answer, so the message is dropped, as is one that
        // is not a file load.
        if (!load || !load->SingleResCallBack)
            return;
        // Only text waits. Audio is answered at once even while hold is set.
        if (load->FileType == eFileType::Text && hold) {
            // The message arrives by reference, so shared ownership is taken to keep it and its
            // callback alive until Release. It must therefore already be owned by a shared_ptr, or
            // shared_from_this throws.
            held.push_back(std::static_pointer_cast<MsgResSingleFileInfo>(load->shared_from_this()));
            return;
        }
        Answer(*load);
    }
    void Release()
    {
        // The list is emptied before answering, because a callback may ask for another text at
        // once. With hold still set, that request joins held for a later Release instead of
        // changing the list being walked.
        auto pending = std::move(held);
        for (auto& load : pending)
            Answer(*load);
    }

private:
    // Text is looked up by path but audio by key, so a test fills files and audio with different
    // kinds of name. An empty ResKeyObject stands for the failed load.
    void Answer(MsgResSingleFileInfo& load)
    {
        const auto& [key, path] = load.ReqInfo;
        if (load.FileType == eFileType::Text) {
            auto it = files.find(path);
            load.SingleResCallBack(it == files.end() ? ResKeyObject {} : ResKeyObject { key, ResObject(it->second) });
        } else if (load.FileType == eFileType::Audio && audio.count(key)) {
            load.SingleResCallBack({ key, ResObject(engine::AudioClip::Create(key, 441, 1, 44100)) });
        } else {
            load.SingleResCallBack({});
        }
    }
};

using AudioClipMsg = MsgData<std::shared_ptr<engine::AudioClip>>;

inline JConInfo Node(int conid, eConType type, std::string text = "")
{
    JConInfo con;
    con.conid = conid;
    con.type = static_cast<int>(type);
    con.cont = std::move(text);
    // The index repeats conid, so nodes given rising ids are in the same order by either field.
    con.index = conid;
    return con;
}

inline JChapterinfo Chapter(int chapterid, std::string confile)
{
    JChapterinfo chapter;
    chapter.chapterid = chapterid;
    chapter.confile = std::move(confile);
    return chapter;
}

// The data goes in as raw JSON: Ok("{}") gives {"code":1,"msg":"","data":{}}. A string value must
// bring its own quotes.
inline std::string Ok(const std::string& data) { return R"({"code":1,"msg":"","data":)" + data + "}"; }
// The message is placed between quotes unescaped, so it must hold no quote or backslash.
inline std::string Fail(const std::string& msg) { return R"({"code":0,"msg":")" + msg + R"("})"; }

class ReadTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // The config is a singleton, so chapters and replies added by an earlier test would
        // otherwise still be found here.
        GlobalGameConfig::Instance().Reset();
        server.On([this](const httplib::Request& req, httplib::Response& res) {
            std::string cmd = req.get_param_value("cmd");
            // Requests are handled on the server's own threads while the test may be calling
            // Script, so mScript is touched only under this lock.
            std::lock_guard lock(mMutex);
            // A command with no script, or with an empty list, still succeeds with empty data.
            std::string body = Ok("{}");
            if (auto it = mScript.find(cmd); it != mScript.end() && !it->second.empty()) {
                body = it->second.front();
                // The last answer stays in the list. Two answers a and b serve three requests as
                // a, b, b.
                if (it->second.size() > 1)
                    it->second.erase(it->second.begin());
            }
            res.set_content(body, "application/json");
        });

        auto* res = engine::Node::Create("Res", centerNode);
        loader = res->AddComponent<MemoryLoader>();
        // A message id has to be in one of these three lists for Count to find it, so a test on a
        // new message needs its id added here.
        ui = res->AddComponent<testkit::Catcher<UIShowBase>>(std::vector<uint16_t> { ChannelUI::UIShowRead,
            ChannelUI::UIShowDialogSure, ChannelUI::UIReadingContent, ChannelUI::UIEndOptionSelect,
            ChannelUI::UIClearOptionSelect, ChannelUI::UISpine, ChannelUI::UISpineStopSay, ChannelUI::UIShowVideo, ChannelUI::UIShowCollectDebris, ChannelUI::UIStopAsk, ChannelUI::UIShowPropPhoto,
            ChannelUI::UIShowAskResult, ChannelUI::UIShowAskTip, ChannelUI::UIShowInputName,
            ChannelUI::UIShowAttrChange, ChannelUI::UISetDebris, ChannelUI::UIShowReadPoint, ChannelUI::UIFinishState,
            ChannelUI::UIShowToast });
        logic = res->AddComponent<testkit::Catcher<LogicBase>>(std::vector<uint16_t> { ChannelLogic::MenuShow,
            ChannelLogic::LogicDialyEntry, ChannelLogic::LogicDebrisEntry });
        audio = res->AddComponent<testkit::Catcher<AudioBase>>(std::vector<uint16_t> { ChannelAudio::BGM,
            ChannelAudio::Effect, ChannelAudio::EffectRole, ChannelAudio::EffectType });
        readNode = engine::Node::Create("Read");
        read = readNode->AddComponent<LogicRead>();
        // The view is set before StartComponents, so the controller has one from its first step.
        read->SetView(&view);
        read->mTrackEvent = [this](const std::string& event, const std::map<std::string, std::string>& values) {
            events.push_back({ event, values });
        };
        StartComponents();
    }
    void TearDown() override
    {
        NetTest::TearDown();
        GlobalGameConfig::Instance().Reset();
    }

    // Answers of one command, in order; the last one repeats.
    void Script(int cmd, std::vector<std::string> bodies)
    {
        std::lock_guard lock(mMutex);
        // Replaces whatever was left of the command's earlier answers.
        mScript[std::to_string(cmd)] = std::move(bodies);
    }
    std::vector<testkit::ScriptedServer::Seen> Seen(int cmd) const
    {
        std::vector<testkit::ScriptedServer::Seen> out;
        for (auto& s : server.Requests())
            if (s.Param("cmd") == std::to_string(cmd))
                out.push_back(s);
        return out;
    }

    // A chapter in the game-data map with its content file.
    void AddChapter(JChapterinfo chapter, const std::vector<JConInfo>& nodes)
    {
        // Stored under confile, the path by which MemoryLoader finds text.
        loader->files[chapter.confile] = engine::json::Write(nodes);
        GlobalGameConfig::Instance().mResData.chapter.push_back(chapter);
    }
    void AddReply(JConInfo reply) { GlobalGameConfig::Instance().mResData.replies.push_back(std::move(reply)); }

    void StartRead(int chapterid, int showConid = 0)
    {
        JStartRead start;
        // The lookup result is dereferenced unchecked, so the chapter must already have been added
        // with AddChapter.
        start.chapterinfo = *GlobalGameConfig::Instance().mResData.GetChapterMapByID(chapterid);
        start.rootchapterinfo = start.chapterinfo;
        start.showinfo.conid = showConid;
        sender->SendMsg(MsgData<JStartRead>(ChannelLogic::ShowRead, start));
    }
    void Tap() { sender->SendMsg(ChannelLogic::NextContent); }
    void Commit(std::vector<int> ids, int type = 0)
    {
        MsgData<std::vector<int>> msg(ChannelLogic::CommitOption, std::move(ids));
        msg.Type = type;
        sender->SendMsg(msg);
    }

    // These point at the caught messages and are not copies, so they should not be kept after
    // ui->got is cleared.
    std::vector<MsgUIOption*> Shown() const { return ui->All<MsgUIOption>(ChannelUI::UIReadingContent); }
    size_t ShownCount() const { return Shown().size(); }
    // Gives 0 when nothing has been shown, so real nodes need other ids for the two to be told
    // apart.
    int LastShownConid() const { return Shown().empty() ? 0 : Shown().back()->Con.conid; }
    // Frames until `n` nodes have been shown (false on time-out).
    bool UntilShown(size_t n) { return RunUntilDone([&] { return ShownCount() >= n; }, 10); }
    std::vector<int> ShownConids() const
    {
        std::vector<int> ids;
        for (auto* m : Shown())
            ids.push_back(m->Con.conid);
        return ids;
    }
    // Adds up matches over all three catchers since the test began or since their lists were last
    // cleared.
    int Count(uint16_t id) const
    {
        int n = 0;
        for (auto& m : ui->got)
            n += m->MsgId == id;
        for (auto& m : logic->got)
            n += m->MsgId == id;
        for (auto& m : audio->got)
            n += m->MsgId == id;
        return n;
    }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : ui->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }

    struct Event {
        std::string name;
        std::map<std::string, std::string> values;
    };
    std::vector<Event> events;
    FakeReadView view;
    MemoryLoader* loader = nullptr;
    testkit::Catcher<UIShowBase>* ui = nullptr;
    testkit::Catcher<LogicBase>* logic = nullptr;
    testkit::Catcher<AudioBase>* audio = nullptr;
    engine::Node* readNode = nullptr;
    LogicRead* read = nullptr;

private:
    std::mutex mMutex;
    // Keyed by the command number in decimal text, the form in which the request's cmd parameter
    // arrives.
    std::map<std::string, std::vector<std::string>> mScript;
};

} // namespace readtest
