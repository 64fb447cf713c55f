#include "reading/LogicRead.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/media/AudioClip.h"
#include "engine/platform/Paths.h"
#include "framework/FormatTimeText.h"
#include "framework/ManagerBase.h"
#include "framework/ResMsgRecords.h"
#include "startup/GlobalGameConfig.h"
#include "startup/StartupTrace.h"
#include "startup/GlobalPath.h"
#include "story/Constant.h"
#include "story/JGameDataMaps.h"
#include "story/QznUtils.h"

using engine::Log;
using engine::NextFrame;
using engine::Task;
using engine::WaitUntil;

namespace {

using MsgAudioClip = MsgData<std::shared_ptr<engine::AudioClip>>;
constexpr int kPlayTypePlay = 0;
constexpr int kPlayTypeStop = 2;
constexpr int kPropShowTypeRead = 100;

bool IsSplitType(int type)
{
    return Is(type, eConType::Aside0) || Is(type, eConType::Dialogue1) || Is(type, eConType::Answer200)
        || Is(type, eConType::Reply201);
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Pages of a node's text at every "{split}", whatever its letter case.
std::vector<std::string> SplitPages(const std::string& text)
{
    const std::string tag = Constant::SPLIT;
    const std::string lower = Lower(text);
    std::vector<std::string> pages;
    size_t from = 0;
    for (size_t at = lower.find(tag); at != std::string::npos; at = lower.find(tag, from)) {
        pages.push_back(text.substr(from, at - from));
        from = at + tag.size();
    }
    pages.push_back(text.substr(from));
    return pages;
}

// Whether a screen listens for a UI message; a node must not wait for an
// answer from a screen that is not there.
bool HasScreenFor(uint16_t id) { return UIManager::Instance && UIManager::Instance->DicEventNodes.count(id) > 0; }

bool IsSceneValue(const std::string& value) { return !value.empty() && value != Constant::FOLLOW; }

std::shared_ptr<MsgAudioClip> AudioMsg(uint16_t id, std::shared_ptr<engine::AudioClip> clip, int type = kPlayTypePlay)
{
    auto msg = std::make_shared<MsgAudioClip>(id, std::move(clip));
    msg->Type = type;
    return msg;
}

} // namespace

void LogicRead::Start()
{
    MsgIds = { ChannelLogic::ShowRead, ChannelLogic::ShowReadWithRevive, ChannelLogic::ShowReadWithEgg,
        ChannelLogic::NextContent, ChannelLogic::ReqCommitOption, ChannelLogic::CommitOption,
        ChannelLogic::ReqSetRoleName, ChannelLogic::ReqUnlockRole, ChannelLogic::ReqUnlockRoleDesc,
        ChannelLogic::ReqAttrCheck, ChannelLogic::RetryAsk, ChannelLogic::GetBGTexture, ChannelLogic::ReqUnReadMsg,
        ChannelLogic::TopMenuClick, ChannelLogic::CollectDebrisDone };
    RegistMsg(MsgIds);
}

void LogicRead::OnDestroy()
{
    Log::Info("阅读销毁");
    StopAsync();
    if (mCacheHelper)
        mCacheHelper->UnloadAllAsset();
    LogicBase::OnDestroy();
}

void LogicRead::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelLogic::ShowRead: DoShowRead(msg.As<MsgData<JStartRead>>().data); break;
    case ChannelLogic::ShowReadWithRevive: {
        auto& read = msg.As<MsgData<JStartRead>>().data;
        DoShowStartChapter(read.chapterinfo, read.showinfo);
        break;
    }
    case ChannelLogic::ShowReadWithEgg: DoShowStartChapter(msg.As<MsgData<JChapterinfo>>().data, {}); break;
    case ChannelLogic::NextContent:
        if (mChapterLoading)
            break;
        // A tap that lands on a node waiting for its own answer (or its
        // choice) would release it a second time: the answer still comes and
        // would then release the next node unseen.
        if (mHeldByNode) {
            Log::Info("当前节点等待选项或服务器结果，忽略点击");
            break;
        }
        mReadingTrigger(true);
        break;
    case ChannelLogic::ReqCommitOption: DOShowCommitOption(msg); break;
    case ChannelLogic::CommitOption: DOCommitOPtion(msg.As<MsgData<std::vector<int>>>()); break;
    case ChannelLogic::ReqSetRoleName: DOSetRoleNameBack(msg); break;
    case ChannelLogic::ReqUnlockRole: DOUnlockRoleBack(msg); break;
    case ChannelLogic::ReqUnlockRoleDesc: break;
    case ChannelLogic::ReqAttrCheck: DOAttrCheckBack(msg); break;
    case ChannelLogic::RetryAsk: DoRetryAsk(); break;
    case ChannelLogic::GetBGTexture: DOGetBGTexture(msg); break;
    case ChannelLogic::ReqUnReadMsg: DOUnReadBack(msg); break;
    case ChannelLogic::TopMenuClick: DOTopMenuClick(msg.As<MsgData<eReadTopMenuType>>().data); break;
    case ChannelLogic::CollectDebrisDone: DOCollectDebrisDone(); break;
    default: LogUnhandled(msg); break;
    }
}

void LogicRead::mReadingTrigger(bool value)
{
    readingTrigger = value;
    if (value && mUI)
        mUI->ChangeNextState(eNextState::STATE_ARROW);
}

void LogicRead::ChangeReadState(eReadingState state)
{
    if (mUI)
        mUI->ChangeReadState(state);
}

void LogicRead::SetNextClickActive(bool active)
{
    if (mUI)
        mUI->SetNextClickActive(active);
}

JChapterinfo LogicRead::SplashChapterOf(const JChapterinfo& chapter)
{
    // The title card names the chapter being opened (its own number and
    // title), as the catalogue knows it; the record of an answer may be short.
    if (const JChapterinfo* known = chapter.chapterid > 0
            ? GlobalGameConfig::Instance().mResData.GetChapterMapByID(chapter.chapterid) : nullptr)
        return *known;
    return chapter;
}

void LogicRead::ShowSplash(const JChapterinfo& chapter, float seconds, std::function<void()> done)
{
    if (SkipTitleCards) {
        // Next frame, as a card's end would come: the caller goes on first.
        Invoke(std::move(done), 0);
        return;
    }
    if (mUI) {
        mUI->ShowChapterSplash(chapter, seconds, std::move(done));
        return;
    }
    Invoke(std::move(done), seconds);
}

void LogicRead::ResetReadingState()
{
    mSplitIndex = 0;
    mHeldByNode = false;
    mAskAnswerlist.clear();
    mCommitOption.reset();
    mOptionResult.reset();
}

AsyncBean LogicRead::CurrentPosition() const
{
    AsyncBean position;
    position.chapterid = mCurrChapterInfo.chapterid;
    position.branchid = mCurrChapterInfo.branchid;
    position.issession = mCurrChapterInfo.issession;
    position.firstConid = mFirstConID;
    if (mCurrCont)
        position.conid = mCurrCont->pconid > 0 ? mCurrCont->pconid : mCurrCont->conid;
    return position;
}

// ---- beginning to read ----

void LogicRead::DoShowRead(const JStartRead& read)
{
    StopAllCoroutines();
    // Until the new chapter's content starts, the place shown is still the
    // old one under the new chapter's id: nothing may be synchronised.
    StopAsync();
    ResetReadingState();
    mReadingMap.clear();

    const JStoreinfo& store = read.storeinfo;
    mUnlockRoleIDList = store.unlockrole;
    mAskAnswerlist = store.serieslist;
    mRoleNameList = store.renamerole;

    mRoleHideList = read.openrolelist;
    mRootChapterInfo = read.rootchapterinfo;
    mCurrChapterInfo = read.chapterinfo;

    ShowSplash(SplashChapterOf(read.chapterinfo), read.IsReadStore ? 1.5f : 3.0f, [this, alive = AliveToken(), read] {
        if (alive.expired())
            return;
        mISComplete = read.chapterinfo.iscomplete;
        StartCoroutine(ShowChapterInfo(read.chapterinfo.chapterid, read.storeinfo, read.showinfo));
    });

    MsgUISetDebris debris;
    debris.CurrNum = read.storeinfo.clues;
    const auto& novel = GlobalGameConfig::Instance().mConfigData.CurrNovelInfo();
    debris.AllNum = novel ? novel->clues : 0;
    SendMsg(debris);

    SendUnReadReq();
}

void LogicRead::DoShowStartChapter(const JChapterinfo& chapter, JShowinfo showinfo)
{
    StopAllCoroutines();
    mChapterLoading = true;
    StopAsync();
    mCurrChapterInfo = chapter;
    mISComplete = chapter.iscomplete;
    StartCoroutine(ShowChapterInfo(chapter.chapterid, {}, showinfo));
}

void LogicRead::OpenChapter(const JChapterinfo& chapter, JStoreinfo storeinfo, JShowinfo showinfo)
{
    mISComplete = chapter.iscomplete;
    mChapterLoading = true;
    StartCoroutine(ShowChapterInfo(chapter.chapterid, std::move(storeinfo), showinfo));
}

// ---- loading a chapter ----

Task LogicRead::ShowChapterInfo(int chapterid, JStoreinfo storeinfo, JShowinfo showinfo)
{
    co_await NextFrame();
    mChapterLoading = true;
    JChapterinfo* chapter = chapterid > 0 ? GlobalGameConfig::Instance().mResData.GetChapterMapByID(chapterid) : nullptr;
    if (!chapter || chapter->chapterid <= 0) {
        Log::Error("章节内容为空");
        ShowDataError("章节信息");
        co_return;
    }
    mCurrChapterInfo = *chapter;
    if (mUI)
        mUI->ShowBtnFast(mISComplete == 1);

    // The answer is kept apart from this step: when reading moves on before
    // it comes, the step is gone and the late answer lands in a box nobody
    // reads.
    auto answer = std::make_shared<std::optional<ResKeyObject>>();
    StartupTrace::Mark("chapter asked");
    RequestContentFile(mCurrChapterInfo, answer);
    // The predicate captures a plain pointer: g++ 12 may destroy a lambda
    // temporary of a co_await expression twice, which would release a
    // captured shared pointer once too often. `answer` keeps the box alive.
    const std::optional<ResKeyObject>* box = answer.get();
    co_await WaitUntil([box] { return box->has_value(); });
    StartupTrace::Mark("chapter read");
    const std::string text = (*answer)->second.Text() ? *(*answer)->second.Text() : std::string();
    if (text.empty()) {
        Log::Error("获取内容为空");
        ShowDataError("章节内容");
        co_return;
    }
    auto contents = JGameDataMaps::FormJson<JConInfo>(text);
    if (!contents) {
        Log::Error("获取内容为空:" + contents.Error());
        ShowDataError("章节内容");
        co_return;
    }
    mContCount = static_cast<int>(contents.Value().size());
    if (mContCount == 0) {
        Log::Error("内容列表为空");
        ShowDataError("内容数据");
        co_return;
    }
    // The questioning scene shows one point per question. A chapter of
    // questions only has as many as nodes; one that also narrates between
    // them counts its questions.
    mAskCount = static_cast<int>(std::count_if(contents.Value().begin(), contents.Value().end(),
        [](const JConInfo& c) { return c.optype == static_cast<int>(eOptionType::OPT_TYPE_ASK); }));
    if (mAskCount == 0)
        mAskCount = mContCount;
    mReadingMap[mCurrChapterInfo.chapterid] = engine::Time::time;
    mFirstConID = contents.Value().front().conid;
    // Before the reading step starts: its first node synchronises at once.
    if (auto* sync = AsyncHelper())
        sync->StartAsync([this, alive = AliveToken()]() -> std::optional<AsyncBean> {
            if (alive.expired() || !mCurrCont)
                return std::nullopt;
            return CurrentPosition();
        });
    StartCoroutine(StartReadingIE(std::move(contents.Value()), std::move(storeinfo), showinfo));
}

void LogicRead::RequestContentFile(const JChapterinfo& chapter, std::shared_ptr<std::optional<ResKeyObject>> answer)
{
    if (!engine::Paths::IsContainedRelativePath(chapter.confile)) {
        Log::Warning("章节内容文件不在数据目录内:" + chapter.confile);
        *answer = ResKeyObject {};
        return;
    }
    auto request = std::make_shared<MsgResSingleFileInfo>();
    request->FileType = eFileType::Text;
    request->ReqInfo = { std::to_string(chapter.chapterid), chapter.confile };
    request->SingleResCallBack = [answer](ResKeyObject result) { *answer = std::move(result); };
    SendMsg(std::static_pointer_cast<MsgBase>(request));
}

void LogicRead::ShowDataError(const std::string& title)
{
    MsgUIDialog dialog;
    dialog.ShowText = "获取" + title + "失败，请联系工作人员进行数据更新，按确定退出";
    dialog.ShowFalse = false;
    dialog.CanClickDismiss = false;
    dialog.FunSure = [] {
        Log::Info("退出应用");
        QznUtils::ExitApp();
    };
    SendMsg(dialog);
}

// ---- cutting at a start node ----

std::optional<std::vector<JConInfo>> LogicRead::GetLeftContentsByIndex(const std::vector<JConInfo>* origin, int conid)
{
    if (!origin) {
        Log::Error("origin 数组为空");
        return std::nullopt;
    }
    std::string music, background;
    int weather = 0;
    size_t start = origin->size();
    for (size_t i = 0; i < origin->size(); ++i) {
        const JConInfo& con = (*origin)[i];
        if (IsSceneValue(con.bgmfile))
            music = con.bgmfile;
        if (IsSceneValue(con.bginfo.BgFile()))
            background = con.bginfo.BgFile();
        // Negative weathers (none, follow) keep the weather already showing,
        // so only a real weather is carried.
        if (con.skyinfo.skyid >= 0)
            weather = con.skyinfo.skyid;
        if (con.conid == conid) {
            start = i;
            break;
        }
    }
    std::vector<JConInfo> result;
    if (start == origin->size()) {
        Log::Error("找不到con=" + std::to_string(conid) + "的节点,请检查章节数据内容");
        result = *origin;
    } else {
        result.assign(origin->begin() + static_cast<std::ptrdiff_t>(start), origin->end());
    }
    if (result.empty())
        return result;

    // A record read without a background or weather member has the default
    // (empty, TYPE_NULL), which the rules below treat like "no record".
    JConInfo& first = result.front();
    if (!IsSceneValue(first.bgmfile))
        first.bgmfile = music;
    if (!IsSceneValue(first.bginfo.BgFile()))
        first.bginfo.SetBgFile(background);
    if (first.skyinfo.skyid < 0)
        first.skyinfo.skyid = weather;
    return result;
}

// ---- reading a chapter ----

Task LogicRead::StartReadingIE(std::vector<JConInfo> contents, JStoreinfo storeinfo, JShowinfo showinfo)
{
    bool otherChapterSave = storeinfo.isNotEmpty() && storeinfo.chapterid != mCurrChapterInfo.chapterid;
    if (!otherChapterSave && showinfo.IsNotEmpty()) {
        if (auto cut = GetLeftContentsByIndex(&contents, showinfo.conid); cut && !cut->empty())
            contents = std::move(*cut);
    }
    if (mCacheHelper)
        mCacheHelper->UnloadAllAsset();
    StartupTrace::Mark("chapter parsed");
    mCacheHelper = std::make_unique<ResCacheFileHelper>(contents, INIT_CACHE_COUNT, this);
    StartupTrace::Mark("chapter's first files asked");
    mHeldByNode = false;
    if (mUI)
        mUI->ChangeNextState(eNextState::STATE_ARROW);

    for (size_t i = 0; i < contents.size(); ++i) {
        mReadingTrigger(false);
        if (i == 0) {
            contents[0].FirstShowCon = true;
            mChapterLoading = false;
        }
        if (mOptionResult && !mOptionResult->replyconids.empty())
            co_await PlayReplies();
        if (TakeOptionJump())
            co_return;
        co_await DoContentJob(contents[i]);
        if (i == 0)
            if (auto* sync = AsyncHelper())
                sync->StartToAsync(false);
        if (mCacheHelper)
            mCacheHelper->CacheNextFile();
        co_await WaitUntil([this] { return readingTrigger; });
    }

    // A choice on the chapter's last node: its replies are read and its jump
    // is taken before the chapter ends, not at the start of the next one
    // (whose request the server would refuse after a jump).
    mReadingTrigger(false);
    if (mOptionResult && !mOptionResult->replyconids.empty())
        co_await PlayReplies();
    if (TakeOptionJump())
        co_return;

    Log::Info("一章阅读完毕");
    while (true) {
        mReadingTrigger(false);
        AnyChapterDuration();
        if (mCurrChapterInfo.issession == 1) {
            ChangeReadState(eReadingState::Normal);
            MsgLogicDialy dialy;
            dialy.CurrChapterInfo = mCurrChapterInfo;
            dialy.RootChapterID = mRootChapterInfo.chapterid;
            dialy.ConID = mCurrCont ? mCurrCont->conid : -1;
            dialy.PConID = mCurrCont ? mCurrCont->pconid : -1;
            dialy.Type = 1;
            dialy.TypeWrite = true;
            SendMsg(dialy);
            Log::Info("跳转日记本");
            co_await WaitUntil([this] { return readingTrigger; });
        }
        if (mCurrChapterInfo.isegg == 1) {
            Log::Info("彩蛋完了，回到主菜单");
            SendMsg(ChannelLogic::MenuShow);
            SendMsg(MsgBaseUI(ChannelUI::UIShowRead, false));
            co_return;
        }
        GetNextChapterInfo();
        mReadingTrigger(false);
        co_await WaitUntil([this] { return readingTrigger; });
    }
}

// The reply nodes of the committed choice, shown in the current scene before
// the next chapter node; each waits for its own release.
Task LogicRead::PlayReplies()
{
    const int bgid = mCurrCont ? mCurrCont->bginfo.bgid : 0;
    const int skyid = mCurrCont ? mCurrCont->skyinfo.skyid : JSkyinfo {}.skyid;
    const std::vector<int> ids = mOptionResult->replyconids;
    // Reply nodes are not in the chapter's list the cache walks: ask for all
    // their files now, so the rigs, voices and pictures of a reply are there
    // when it is shown.
    if (mCacheHelper)
        for (int id : ids)
            if (const JConInfo* reply = GlobalGameConfig::Instance().mResData.GetReplyConByID(id))
                mCacheHelper->CacheNode(*reply);
    for (int id : ids) {
        // A copy: the game-data map keeps its record as the story wrote it.
        JConInfo* found = GlobalGameConfig::Instance().mResData.GetReplyConByID(id);
        if (!found)
            continue;
        JConInfo reply = *found;
        reply.bginfo.bgid = bgid;
        reply.skyinfo.skyid = skyid;
        if ((Is(reply.type, eConType::Answer200) || Is(reply.type, eConType::Reply201)) && !reply.roledata.IsNotNull())
            reply.type = static_cast<int>(eConType::Aside0);
        co_await DoContentJob(reply);
        if (mCacheHelper)
            mCacheHelper->CacheNextFile();
        co_await WaitUntil([this] { return readingTrigger; });
        mReadingTrigger(false);
    }
    if (mOptionResult)
        mOptionResult->replyconids.clear();
}

bool LogicRead::TakeOptionJump()
{
    if (!mOptionResult || !mOptionResult->chapterinfo.isNotNull())
        return false;
    JChapterinfo jump = mOptionResult->chapterinfo;
    mOptionResult.reset();
    // Stops the reading step too; the caller ends it at once.
    DoShowStartChapter(jump, {});
    return true;
}

// ---- whose release it is ----

bool LogicRead::HoldsOwnRelease(const JConInfo& con)
{
    if (con.HasOption())
        return true;
    switch (static_cast<eConType>(con.type)) {
    case eConType::Video3:
    case eConType::BranchPoint100:
    case eConType::ChangeCharacter101:
    case eConType::RecoverCharacter102:
    case eConType::Property103:
    case eConType::NameEditr104: return true;
    default: return false;
    }
}

void LogicRead::ReleaseHeldNode(int conid)
{
    if (!mHeldByNode || !mCurrCont || mCurrCont->conid != conid) {
        Log::Info("节点已经放行或不再显示，忽略其结果");
        return;
    }
    mHeldByNode = false;
    mReadingTrigger(true);
}

void LogicRead::ApplyChosenLeadName(JConInfo& con, const JRoleName& lead) const
{
    QznUtils::ReplaceLeadName(con, lead, mRoleNameList);
    if (lead.roleid <= 0 || lead.rolename.empty())
        return;
    auto chosen = std::find_if(mRoleNameList.begin(), mRoleNameList.end(), [&](const JRoleName& n) {
        return n.roleid == lead.roleid && !n.rolename.empty();
    });
    if (chosen == mRoleNameList.end())
        return;
    // The lead speaks, and is named in the options, by the name the reader gave.
    if (con.roledata.say.roleid == lead.roleid) {
        con.roledata.say.name = chosen->rolename;
    }
    for (auto& option : con.optionlist)
        for (size_t at = option.title.find(lead.rolename); at != std::string::npos;
             at = option.title.find(lead.rolename, at + chosen->rolename.size()))
            option.title.replace(at, lead.rolename.size(), chosen->rolename);
}

void LogicRead::StopHoldingNode(int conid)
{
    if (!mHeldByNode || !mCurrCont || mCurrCont->conid != conid)
        return;
    Log::Warning("节点" + std::to_string(conid) + "无法显示它等待的内容，改为点击继续");
    mHeldByNode = false;
}

// ---- stepping one node ----

Task LogicRead::DoContentJob(JConInfo con, bool paged, bool continued)
{
    if (IsSplitType(con.type) && !paged) {
        // Pages at each "{split}", and within them where the text no longer
        // fits the panel: such a continued page has no voice or sound of its own.
        struct Page {
            std::string text;
            int split;
            bool continued;
        };
        std::vector<Page> pages;
        const auto splits = SplitPages(con.Cont());
        for (size_t k = 0; k < splits.size(); ++k) {
            auto parts = mUI ? mUI->FitPages(splits[k]) : std::vector<std::string> { splits[k] };
            for (size_t p = 0; p < parts.size(); ++p)
                pages.push_back({ parts[p], static_cast<int>(k), p > 0 });
        }
        if (pages.size() > 1) {
            for (size_t k = 0; k < pages.size(); ++k) {
                mSplitIndex = pages[k].split;
                JConInfo page = con;
                page.SetCont(pages[k].text);
                if (k > 0)
                    page.effect = {};
                if (pages[k].continued)
                    page.sounds.clear();
                co_await DoContentJob(page, true, pages[k].continued);
                co_await WaitUntil([this] { return readingTrigger; });
                mReadingTrigger(false);
            }
            mSplitIndex = 0;
            mReadingTrigger(true);
            co_return;
        }
    }

    const auto& novel = GlobalGameConfig::Instance().mConfigData.CurrNovelInfo();
    if (novel)
        ApplyChosenLeadName(con, novel->leadrole);
    QznUtils::ApplyRevealedName(con, mRoleHideList);
    mCurrCont = con;
    mHeldByNode = HoldsOwnRelease(con);
    UnlockRole(con);
    QznUtils::PrepareShowText(con);

    con.answerList = mAskAnswerlist;
    con.askCount = mAskCount;
    con.chapterid = mCurrChapterInfo.chapterid;
    con.branchid = mCurrChapterInfo.branchid;
    mCurrCont = con;

    auto show = std::make_shared<MsgUIOption>(ChannelUI::UIReadingContent);
    show->Con = con;
    show->ActionPlayRes = [this, alive = AliveToken(), con, page = continued ? -1 : mSplitIndex] {
        if (!alive.expired())
            PlayContentRes(con, page);
    };
    SendMsg(std::static_pointer_cast<MsgBase>(show));
    StartNodeAction(con);
}

void LogicRead::StartNodeAction(const JConInfo& con)
{
    switch (static_cast<eConType>(con.type)) {
    case eConType::Video3: {
        MsgVideoUI video;
        video.SDCardPath = GlobalPath::GetLanguageFileCacheName() + con.Cont();
        video.ActionComplete = [this, alive = AliveToken(), conid = con.conid] {
            if (!alive.expired())
                ReleaseHeldNode(conid);
        };
        if (!HasScreenFor(ChannelUI::UIShowVideo)) {
            Log::Warning("没有播放视频的界面，跳过视频：" + con.Cont());
            ReleaseHeldNode(con.conid);
            break;
        }
        SendMsg(video);
        break;
    }
    case eConType::PropImage10: {
        ChangeReadState(eReadingState::Normal);
        MsgData<std::string> photo(ChannelUI::UIShowPropPhoto, con.Cont());
        photo.Type = kPropShowTypeRead;
        SendMsg(photo);
        break;
    }
    case eConType::BranchPoint100: DOCheckBranch(con); break;
    case eConType::ChangeCharacter101:
    case eConType::RecoverCharacter102: DOReplaceRoleName(con); break;
    case eConType::Property103: DOAttrCheck(con); break;
    case eConType::NameEditr104:
        // Without the input box no name can be given: reading goes on with the story's own name.
        if (!HasScreenFor(ChannelUI::UIShowInputName)) {
            Log::Warning("没有输入名字的界面，跳过起名");
            ReleaseHeldNode(con.conid);
            break;
        }
        DOShowInputName(con);
        break;
    case eConType::UnlockCharacter105: DOUnlockRoleDesc(con); break;
    default: break;
    }
}

void LogicRead::RepeatContent()
{
    // The node of a chapter being left (a branch point that entered its
    // branch) is not stepped again while the next chapter loads.
    if (mChapterLoading) {
        Log::Info("章节加载中，忽略重复节点");
        return;
    }
    if (mCurrCont)
        StartCoroutine(DoContentJob(*mCurrCont));
}

// ---- a node's resources ----

void LogicRead::PlayContentRes(JConInfo con, int splitIndex)
{
    if (Is(con.type, eConType::Aside0) || (Is(con.type, eConType::Dialogue1) && con.voices.empty()))
        SendMsg(MsgData<eSoundType>(ChannelAudio::EffectType, eSoundType::TYPE_ASIDE));

    if (IsSceneValue(con.bgmfile)) {
        if (con.bgmfile == Constant::CLEAR) {
            SendMsg(std::static_pointer_cast<MsgBase>(AudioMsg(ChannelAudio::BGM, nullptr)));
        } else if (mCacheHelper) {
            mCacheHelper->TryGetAudio(con.bgmfile, [this, alive = AliveToken()](ResCacheFileHelper::AudioPtr clip) {
                if (!alive.expired() && clip)
                    SendMsg(std::static_pointer_cast<MsgBase>(AudioMsg(ChannelAudio::BGM, clip)));
            });
        }
    }

    if (mUI && mUI->ReadState() == eReadingState::Fast) {
        SendMsg(std::static_pointer_cast<MsgBase>(AudioMsg(ChannelAudio::EffectRole, nullptr, kPlayTypeStop)));
    } else {
        PlayRoleVoices(con, splitIndex);
        for (const auto& sound : con.sounds) {
            if (sound.empty() || !mCacheHelper)
                continue;
            mCacheHelper->TryGetAudio(sound, [this, alive = AliveToken()](ResCacheFileHelper::AudioPtr clip) {
                if (!alive.expired() && clip)
                    SendMsg(std::static_pointer_cast<MsgBase>(AudioMsg(ChannelAudio::Effect, clip)));
            });
        }
    }

    if (Is(con.type, eConType::ChangeCharacter101) || Is(con.type, eConType::RecoverCharacter102))
        return;

    if (con.roledata.IsNotNull()) {
        // The stage asks for rigs when it places a character; a rig that has
        // not arrived yet (or a cache already dropped) is simply none.
        auto provider = [this, alive = AliveToken()](const std::string& key) -> RigTemplatePtr {
            if (alive.expired() || !mCacheHelper)
                return nullptr;
            return mCacheHelper->TryGetSpine(key);
        };
        if (con.roledata.say.roleid > 0)
            con.roledata.say.FuncTargetSpine = provider;
        for (auto& role : con.roledata.to)
            role.FuncTargetSpine = provider;
    }
    auto spine = std::make_shared<MsgUISpine>(ChannelUI::UISpine);
    spine->RoleData = con.roledata;
    if (con.FirstShowCon)
        Invoke([this, spine] { SendMsg(std::static_pointer_cast<MsgBase>(spine)); }, FIRST_SHOW_CON_DELAY_TIME);
    else
        SendMsg(std::static_pointer_cast<MsgBase>(spine));
}

void LogicRead::PlayRoleVoices(const JConInfo& con, int splitIndex)
{
    SendMsg(std::static_pointer_cast<MsgBase>(AudioMsg(ChannelAudio::EffectRole, nullptr, kPlayTypeStop)));
    if (con.voices.empty())
        return;
    JRoleInfo speaker = con.roledata.say;
    // A voice that is not there, or does not load, has ended as far as the
    // reader is concerned: automatic reading waits for the end of a voice
    // and would otherwise wait for good.
    auto voiceEnded = [this, alive = AliveToken(), speaker] {
        if (alive.expired())
            return;
        StopSayRole(speaker);
        if (mUI)
            mUI->AutoNextCont();
    };
    const bool has = splitIndex >= 0 && splitIndex < static_cast<int>(con.voices.size())
        && !con.voices[static_cast<size_t>(splitIndex)].empty() && mCacheHelper;
    if (!has) {
        Log::Warning("节点" + std::to_string(con.conid) + "没有这一页的语音");
        voiceEnded();
        return;
    }
    const std::string voice = con.voices[static_cast<size_t>(splitIndex)];
    mCacheHelper->TryGetAudioOrFailure(voice, [this, alive = AliveToken(), voice, voiceEnded](ResCacheFileHelper::AudioPtr clip) {
        if (alive.expired())
            return;
        if (!clip) {
            Log::Warning("语音加载失败：" + voice);
            voiceEnded();
            return;
        }
        auto msg = AudioMsg(ChannelAudio::EffectRole, clip, kPlayTypePlay);
        msg->Func = voiceEnded;
        SendMsg(std::static_pointer_cast<MsgBase>(msg));
    });
}

void LogicRead::StopSayRole(const JRoleInfo& speaker)
{
    auto msg = std::make_shared<MsgUISpine>(ChannelUI::UISpineStopSay);
    msg->Emoji = speaker.emoji;
    msg->SayRoleID = speaker.roleid;
    SendMsg(std::static_pointer_cast<MsgBase>(msg));
}

void LogicRead::DOGetBGTexture(MsgBase& msg)
{
    auto& request = msg.As<MsgAction<std::shared_ptr<engine::Texture>>>();
    if (!mCacheHelper || !request.Func)
        return;
    mCacheHelper->TryGetTexture2D(request.data, [func = request.Func](ResCacheFileHelper::TexturePtr texture) { func(texture); });
}

// ---- reading time ----

void LogicRead::ReportDuration(const std::string& event)
{
    auto it = mReadingMap.find(mCurrChapterInfo.chapterid);
    if (it == mReadingMap.end() || it->second <= 0)
        return;
    Log::Info("统计阅读时长：" + std::to_string(it->second));
    double elapsed = std::max(0.0, engine::Time::time - it->second);
    Track(event, { { "#cid", std::to_string(mCurrChapterInfo.chapterid) },
                     { "#time", std::to_string(static_cast<long>(elapsed)) }, { "#duration", FormatTimeText(elapsed) } });
}

void LogicRead::AnyChapterDuration() { ReportDuration("#chapter_duration"); }
void LogicRead::AnyReadDuration() { ReportDuration("#read_duration"); }

void LogicRead::Track(const std::string& event, std::map<std::string, std::string> values) const
{
    if (mTrackEvent)
        mTrackEvent(event, values);
}

// ---- leaving reading and application events ----

void LogicRead::Hide()
{
    StopAllCoroutines();
    ResetReadingState();
    StopAsync();
    MsgUITopMenuPoint point;
    point.ClearAll = true;
    SendMsg(point);
    MsgUIOption option(ChannelUI::UIShowOption);
    option.Show = false;
    SendMsg(option);
    SendMsg(ChannelUI::UIEndOptionSelect);
    SendMsg(ChannelUI::UIStopAsk);
    SendMsg(std::static_pointer_cast<MsgBase>(std::make_shared<MsgUISpine>(ChannelUI::UISpine)));
}

void LogicRead::UnloadAllAsset()
{
    if (mCacheHelper)
        mCacheHelper->UnloadAllAsset();
    mCacheHelper.reset();
}

void LogicRead::OnApplicationPause(bool paused)
{
    if (!paused || !mUI || !mUI->IsDisplayed())
        return;
    if (SendAsyncNow())
        Log::Info("阅读暂停，开始同步存档");
}

void LogicRead::StopAsync()
{
    if (auto* sync = AsyncHelper())
        sync->StopAsync();
}

bool LogicRead::SendAsyncNow()
{
    auto* sync = AsyncHelper();
    if (!sync)
        return false;
    sync->SetPreAsyncTime(engine::Time::realtimeSinceStartup);
    return sync->DOSendAsync();
}

void LogicRead::OnApplicationQuit()
{
    if (!mUI || !mUI->IsDisplayed())
        return;
    bool has = mCurrChapterInfo.isNotNull();
    Track("#exit_chapter", { { "#cid", has ? std::to_string(mCurrChapterInfo.chapterid) : "" },
                               { "#bid", has ? std::to_string(mCurrChapterInfo.branchid) : "" } });
    AnyReadDuration();
    // A desktop reader closes the window without pausing first: the place
    // is saved here, and the program lets the request finish before it ends.
    SendAsyncNow();
}
