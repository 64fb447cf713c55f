#include "app/HeadlessReadView.h"

#include "app/HeadlessReader.h"
#include "engine/platform/Preferences.h"

#include <cstdio>

#include "app/AutoplayCombinations.h"
#include "app/AutoplayPolicy.h"

#include "engine/core/Engine.h"
#include "framework/StoryMsgRecords.h"
#include "reading/LogicRead.h"
#include "startup/GlobalGameConfig.h"
#include "story/QznUtils.h"
#include "story/StoryEnums.h"

void HeadlessReadView::Start()
{
    // The reading screen's own parts (stage, choices, top menu) are heard and
    // left alone here: this view shows text only. The questioning panel
    // answers for the reader in a run like this, the clue panels collect and
    // reason by themselves, the effect and video panels play and hand back
    // by themselves, and the companion screens (name input, the ending)
    // answer for the reader in a run without one.
    MsgIds = { ChannelUI::UIShowRead, ChannelUI::UIReadingContent, ChannelUI::UIFinishState, ChannelUI::UIShowOption,
        ChannelUI::UIEndOptionSelect, ChannelUI::UIClearOptionSelect, ChannelUI::UIChangeBGTexture, ChannelUI::UISpine,
        ChannelUI::UISpineStopSay, ChannelUI::UISetDebris, ChannelUI::UIShowReadPoint, ChannelUI::UIUpdateReadMenu,
        ChannelUI::UIStopAsk };
    RegistMsg(MsgIds);
    if (mLogic)
        mLogic->SetView(this);
}

void HeadlessReadView::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowRead: mShown = msg.ISShow(); break;
    case ChannelUI::UIReadingContent: ShowContent(msg); break;
    // A questioning scene tried again asks its questions anew.
    case ChannelUI::UIStopAsk: mCommittedOption = 0; break;
    // A refused commit (the request failed) leaves the choice open: the same
    // options are sent again, as a reader would tap them again.
    case ChannelUI::UIClearOptionSelect:
        if (mAutoplay && !mLastCommit.empty()) {
            auto pick = MsgData<std::vector<int>>::Create(ChannelLogic::CommitOption, mLastCommit);
            Invoke([this, pick] { SendMsg(std::static_pointer_cast<MsgBase>(pick)); }, kLineSeconds);
        }
        break;
    case ChannelUI::UIFinishState: ShowFinish(msg.As<MsgUIFinish>()); break;
    default: break;
    }
    std::fflush(stdout);
}

namespace {
bool ReleasedByOwnAction(int type)
{
    switch (static_cast<eConType>(type)) {
    case eConType::Video3:
    case eConType::BranchPoint100:
    case eConType::ChangeCharacter101:
    case eConType::RecoverCharacter102:
    case eConType::Property103:
    case eConType::NameEditr104: return true;
    default: return false;
    }
}
}

void HeadlessReadView::ShowFinish(const MsgUIFinish& finish)
{
    if (!finish.Show)
        return;
    std::printf("【%s】%s\n", finish.IsFinish ? "结局" : "失败", finish.Title.c_str());
    // An explored path decides itself what happens at an ending.
    if (!mAutoplay || AutoplayPolicy::Instance().Exploring())
        return;
    // An auto-read run ends at an ending unless the story goes on past it. At
    // a failure the ending screen revives by itself; a run whose revive never
    // comes through ends as at an ending.
    if (finish.IsFinish && !finish.ActionHide) {
        // The next run starts the story over rather than end here again.
        engine::Preferences::Instance().SetInt(HeadlessReader::SP_AUTOPLAY_ENDED, 1);
        Invoke([] { engine::Engine::Instance().Quit(); }, 1.0);
        return;
    }
    if (!finish.IsFinish) {
        const int seen = mContentCount;
        Invoke([this, seen] {
            if (mContentCount == seen)
                engine::Engine::Instance().Quit();
        },
            kReviveWaitSeconds);
    }
}

void HeadlessReadView::ShowContent(MsgBase& msg)
{
    ++mContentCount;
    auto& show = msg.As<MsgUIOption>();
    const JConInfo& con = show.Con;
    AutoplayPolicy::Instance().Shown(con.conid, con.chapterid);
    if (show.ActionPlayRes)
        show.ActionPlayRes();
    // The transcript is plain text: the label's colours and sizes are left out.
    std::string text = QznUtils::PlainText(con.ShowText.empty() ? con.Cont() : con.ShowText);
    std::string speaker;
    if (con.roledata.say.roleid > 0)
        speaker = con.roledata.say.name.empty() ? con.roledata.say.rolename : con.roledata.say.name;
    // A video's or a photo's text is its file, not a line to print.
    const bool media = Is(con.type, eConType::Video3) || Is(con.type, eConType::PropImage10);
    if (!text.empty() && !media)
        std::printf("%s%s\n", speaker.empty() ? "" : (speaker + "：").c_str(), text.c_str());
    if (!mAutoplay)
        return;
    // Reply lines shown after a choice may still carry its options: a choice
    // is answered once each time its own node is shown (again after a
    // revive, or after a retry choice refused an option).
    const bool again = con.conid == mCommittedConid && con.pconid == 0 && mOtherShown;
    if (con.conid != mCommittedConid)
        mOtherShown = true;
    if (con.HasOption() && (con.optionlist.front().opid != mCommittedOption || again)) {
        mCommittedOption = con.optionlist.front().opid;
        mCommittedConid = con.conid;
        mOtherShown = false;
        if (Is(con.optype, eOptionType::OPT_TYPE_ASK)) {
            // A questioning round is answered on its own panel.
            auto ask = std::make_shared<MsgUIOption>(ChannelUI::UIShowAsk);
            ask->Con = con;
            ask->answerList = con.answerList;
            Invoke([this, ask] { SendMsg(std::static_pointer_cast<MsgBase>(ask)); }, kLineSeconds);
            return;
        }
        std::vector<int> opids;
        std::string titles;
        for (size_t index : PickOptions(con)) {
            opids.push_back(con.optionlist[index].opid);
            titles += (titles.empty() ? "" : "、") + con.optionlist[index].title;
        }
        std::printf("【选择】%s\n", titles.c_str());
        AutoplayPolicy::Instance().Committed(opids);
        mLastCommit = opids;
        auto pick = MsgData<std::vector<int>>::Create(ChannelLogic::CommitOption, opids);
        Invoke([this, pick] { SendMsg(std::static_pointer_cast<MsgBase>(pick)); }, kLineSeconds);
        return;
    }
    // These nodes are released by their own action (the video's end, the
    // server's answer to a branch, a name or an attribute check) and a clue
    // line by its collection: a tap of this view's own would release the
    // node after them unseen.
    if (ReleasedByOwnAction(con.type))
        return;
    if (int debris = QznUtils::HasDebris(con.Cont()); debris > 0 && mLogic) {
        Invoke([this, debris] { mLogic->ShowCollectDebris(debris); }, kLineSeconds);
        return;
    }
    // A reasoning node waits for a right deduction: the clue panel opens
    // (unless the server says it is made) and reasons by itself.
    if (Is(con.type, eConType::Reasoning21) && mLogic) {
        Invoke([this, conid = con.conid] { mLogic->CheckReaone(conid); }, kLineSeconds);
        return;
    }
    Invoke([this] { Next(); }, kLineSeconds);
}

std::vector<size_t> HeadlessReadView::PickOptions(const JConInfo& con)
{
    const size_t count = con.optionlist.size();
    if (Is(con.optype, eOptionType::OPT_TYPE_MULTI)) {
        auto combinations = AutoplayCombinations(count);
        int took = AutoplayPolicy::Instance().Pick("choice", con.conid, static_cast<int>(combinations.size()));
        return combinations[static_cast<size_t>(took)];
    }
    return { static_cast<size_t>(AutoplayPolicy::Instance().Pick("choice", con.conid, static_cast<int>(count))) };
}

void HeadlessReadView::AutoNextCont()
{
    // A voice has ended. This view already goes on by its own clock after
    // each line, so going on here too would skip a line (or a choice).
}

void HeadlessReadView::Next() { SendMsg(static_cast<uint16_t>(ChannelLogic::NextContent)); }

void HeadlessReadView::ShowChapterSplash(const JChapterinfo& chapter, float seconds, std::function<void()> done)
{
    std::printf("\n【%s】\n", chapter.title.c_str());
    std::fflush(stdout);
    Invoke([done] {
        if (done)
            done();
    },
        seconds);
}
