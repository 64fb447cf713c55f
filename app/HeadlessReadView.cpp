#include "app/HeadlessReadView.h"

#include <cstdio>

#include "engine/core/Engine.h"
#include "framework/StoryMsgRecords.h"
#include "reading/LogicRead.h"
#include "startup/GlobalGameConfig.h"
#include "story/QznUtils.h"
#include "story/StoryEnums.h"

void HeadlessReadView::Start()
{
    // The reading screen's own parts (stage, effects, top menu) are heard and
    // left alone here: this view shows text only.
    MsgIds = { ChannelUI::UIShowRead, ChannelUI::UIReadingContent, ChannelUI::UIShowInputName, ChannelUI::UIFinishState,
        ChannelUI::UIShowAsk, ChannelUI::UIShowOption, ChannelUI::UIEndOptionSelect, ChannelUI::UIClearOptionSelect,
        ChannelUI::UIChangeBGTexture, ChannelUI::UISpine, ChannelUI::UISpineStopSay, ChannelUI::UIStopAsk, ChannelUI::UIShowAskResult,
        ChannelUI::UIShowPropPhoto, ChannelUI::UIShowAttrChange, ChannelUI::UIShowEffectOver, ChannelUI::UIShowEffectAddon,
        ChannelUI::UIShowSpecial, ChannelUI::UIShowCollectDebris, ChannelUI::UISetDebris, ChannelUI::UIShowReadPoint,
        ChannelUI::UIUpdateReadMenu, ChannelUI::UIDialyState, ChannelUI::UIShowGuide, ChannelUI::UISystemState, ChannelUI::UIMapState,
        ChannelUI::UISettingState, ChannelUI::UIShowStore, ChannelUI::UIShowShare, ChannelUI::UIShowReasonNote };
    RegistMsg(MsgIds);
    if (mLogic)
        mLogic->SetView(this);
}

void HeadlessReadView::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowRead: mShown = msg.ISShow(); break;
    case ChannelUI::UIReadingContent: ShowContent(msg); break;
    case ChannelUI::UIShowInputName: {
        auto& ask = msg.As<MsgUIInputName>();
        if (ask.Show && mAutoplay && ask.ActionSure) {
            std::printf("【起名】%s\n", LogicRead::INPUT_NAME_PROPOSAL);
            auto sure = ask.ActionSure;
            DelayOneFrame([sure] { sure(LogicRead::INPUT_NAME_PROPOSAL); });
        }
        break;
    }
    case ChannelUI::UIFinishState: {
        auto& finish = msg.As<MsgUIFinish>();
        if (finish.Show) {
            std::printf("【结局】%s %s\n", finish.Title.c_str(), finish.Desc.c_str());
            if (mAutoplay)
                Invoke([] { engine::Engine::Instance().Quit(); }, 1.0);
        }
        break;
    }
    case ChannelUI::UIShowEffectOver:
    case ChannelUI::UIShowEffectAddon: {
        // Effects end at once here so reading goes on.
        auto next = msg.As<MsgUIEffect>().CanNextAction;
        if (next)
            DelayOneFrame(next);
        break;
    }
    default: break;
    }
    std::fflush(stdout);
}

void HeadlessReadView::ShowContent(MsgBase& msg)
{
    auto& show = msg.As<MsgUIOption>();
    const JConInfo& con = show.Con;
    if (show.ActionPlayRes)
        show.ActionPlayRes();
    std::string text = QznUtils::ConverNormalText(con.ShowText.empty() ? con.Cont() : con.ShowText);
    std::string speaker;
    if (con.roledata.say.roleid > 0)
        speaker = con.roledata.say.name.empty() ? con.roledata.say.rolename : con.roledata.say.name;
    if (!text.empty())
        std::printf("%s%s\n", speaker.empty() ? "" : (speaker + "：").c_str(), text.c_str());
    if (!mAutoplay)
        return;
    // Reply lines shown after a choice may still carry its options: a choice
    // is answered once.
    if (con.HasOption() && con.optionlist.front().opid != mCommittedOption) {
        mCommittedOption = con.optionlist.front().opid;
        std::printf("【选择】%s\n", con.optionlist.front().title.c_str());
        auto pick = MsgData<std::vector<int>>::Create(ChannelLogic::CommitOption, { con.optionlist.front().opid });
        Invoke([this, pick] { SendMsg(std::static_pointer_cast<MsgBase>(pick)); }, kLineSeconds);
        return;
    }
    Invoke([this] { Next(); }, kLineSeconds);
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
