#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "framework/MonoBase.h"
#include "framework/StoryMsgRecords.h"
#include "reading/IProgressSync.h"
#include "reading/IReadView.h"
#include "reading/ReadEnums.h"
#include "resources/ResCacheFileHelper.h"
#include "story/ContentRecords.h"
#include "story/ReadingRecords.h"
#include "story/StoryEnums.h"


// The last committed choice: option ids in the order the reader picked them,
// and the commit type (10 for an answer in a questioning scene, 0 otherwise).
struct ReadCommitOption {
    std::vector<int> ids;
    int Type = 0;
};

// Reads a chapter to the reader: loads its nodes, steps through them one by
// one, hands each to the reading view and waits until the reader, the view
// or a server answer releases it. The node actions that talk to the server,
// the choice commits and the top menu live in LogicReadNodes.cpp.
class LogicRead : public LogicBase {
public:
    // QA: chapters open without their title card's wait.
    static inline bool SkipTitleCards = false;
    // The reader's keys: the in-reading system menu with the current place,
    // and the diary on its log tab at the newest line.
    void OpenSystemMenu();
    void OpenLog();
    static constexpr float FIRST_SHOW_CON_DELAY_TIME = 0.2f;
    static constexpr int NOVEL_ID = 3782; // the built-in novel id; requests use the setting (NetEnvironment::NovelId)
    static constexpr int INIT_CACHE_COUNT = 3;
    static constexpr const char* INPUT_NAME_PROPOSAL = "炽念";

    using TrackEvent = std::function<void(const std::string& event, const std::map<std::string, std::string>& values)>;

    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void AnalysisMsg(MsgBase& msg) override;

    // The view registers itself here; without one the controller still reads
    // (splashes are then plain waits).
    void SetView(IReadView* view) { mUI = view; }
    // Analytics events go here; nothing is sent while it is unset.
    TrackEvent mTrackEvent;

    // ---- called by the view ----
    void RepeatContent();
    void ShowCollectDebris(int id);
    void CheckReaone(int conid);
    void StopSayRole(const JRoleInfo& speaker);
    // The view could not show what the node `conid` waits for (a choice of
    // a kind it does not know, a panel that is missing): the node stops
    // holding the reader and goes on like a plain line.
    void StopHoldingNode(int conid);
    void Hide();
    void UnloadAllAsset();

    // The release flag the reading step waits for; releasing also puts the
    // view's next-arrow back into the tap state.
    bool mReadingTrigger() const { return readingTrigger; }
    void mReadingTrigger(bool value);

    // What the progress synchroniser is to save at this moment.
    AsyncBean CurrentPosition() const;

    // The progress synchroniser (`alive` expires with it); without one the
    // reader's place is simply not saved.
    void SetProgressSync(IProgressSync* sync, std::weak_ptr<void> alive)
    {
        mAsyncHelper = sync;
        mAsyncAlive = std::move(alive);
    }
    IProgressSync* AsyncHelper() const { return mAsyncAlive.expired() ? nullptr : mAsyncHelper; }

    // Resuming in the middle of a chapter: the nodes from `conid` on, the
    // first of them carrying the scene set by the nodes before it. The whole
    // array when no node has that id; none for an absent array.
    static std::optional<std::vector<JConInfo>> GetLeftContentsByIndex(const std::vector<JConInfo>* origin, int conid);

    // ---- state, read by the companion screens and the tests ----
    const JChapterinfo& CurrChapterInfo() const { return mCurrChapterInfo; }
    const JChapterinfo& RootChapterInfo() const { return mRootChapterInfo; }
    const std::optional<JConInfo>& CurrCont() const { return mCurrCont; }
    bool ChapterLoading() const { return mChapterLoading; }
    bool HeldByNode() const { return mHeldByNode; }
    int SplitIndex() const { return mSplitIndex; }
    const std::vector<JRoleName>& RoleNameList() const { return mRoleNameList; }
    const std::vector<JRoleName>& RoleHideList() const { return mRoleHideList; }
    const std::vector<int>& UnlockRoleIDList() const { return mUnlockRoleIDList; }
    const std::optional<JOptionResult>& OptionResult() const { return mOptionResult; }
    const std::optional<ReadCommitOption>& CommitOptionState() const { return mCommitOption; }

private:
    // The place to save or keep: none without a current node.
    std::optional<JReqStoreInfo> CurrStoreInfo();
    void OpenDialy();
    // ---- chapter flow (LogicRead.cpp) ----
    void DoShowRead(const JStartRead& read);
    void DoShowStartChapter(const JChapterinfo& chapter, JShowinfo showinfo);
    void OpenChapter(const JChapterinfo& chapter, JStoreinfo storeinfo, JShowinfo showinfo);
    engine::Task ShowChapterInfo(int chapterid, JStoreinfo storeinfo, JShowinfo showinfo);
    engine::Task StartReadingIE(std::vector<JConInfo> contents, JStoreinfo storeinfo, JShowinfo showinfo);
    engine::Task PlayReplies();
    // Opens the chapter a committed choice jumped to; true when it did.
    bool TakeOptionJump();
    // One node, or one page of it (`paged`: not paged again); a page that
    // continues one that did not fit (`continued`) plays no voice.
    engine::Task DoContentJob(JConInfo con, bool paged = false, bool continued = false);
    void StartNodeAction(const JConInfo& con);
    void PlayContentRes(JConInfo con, int splitIndex);
    void PlayRoleVoices(const JConInfo& con, int splitIndex);
    void DOGetBGTexture(MsgBase& msg);
    // Loads the chapter's content file; `answer` is filled when the loader answers.
    void RequestContentFile(const JChapterinfo& chapter, std::shared_ptr<std::optional<ResKeyObject>> answer);
    void ShowDataError(const std::string& title);
    void AnyChapterDuration();
    void AnyReadDuration();
    void ReportDuration(const std::string& event);
    void Track(const std::string& event, std::map<std::string, std::string> values) const;
    void ChangeReadState(eReadingState state);
    void SetNextClickActive(bool active);
    void ShowSplash(const JChapterinfo& chapter, float seconds, std::function<void()> done);
    static JChapterinfo SplashChapterOf(const JChapterinfo& chapter);
    void ResetReadingState();
    // The reader's name for the lead in the node's text, its speaker's name
    // (when the lead speaks) and its options' titles.
    void ApplyChosenLeadName(JConInfo& con, const JRoleName& lead) const;

    // ---- node actions and commits (LogicReadNodes.cpp) ----
    void DOCommitOPtion(MsgData<std::vector<int>>& msg);
    void DOShowCommitOption(MsgBase& msg);
    void SendAttrChangeTOUI(const JOptionResult& result);
    void SendAnswerTypeTOUI(int answerType);
    void DoRetryAsk();
    void DOCheckBranch(const JConInfo& con);
    void DOReplaceRoleName(const JConInfo& con);
    void DOAttrCheck(const JConInfo& con);
    void DOAttrCheckBack(MsgBase& msg);
    void DOShowInputName(const JConInfo& con);
    void DOSetRoleNameBack(MsgBase& msg);
    void DOUnlockRoleDesc(const JConInfo& con);
    void UnlockRole(const JConInfo& con);
    void DOUnlockRoleBack(MsgBase& msg);
    void DOUnReadBack(MsgBase& msg);
    void DOTopMenuClick(eReadTopMenuType type);
    void DOCollectDebrisDone();
    void SendDebrisToUI(bool needAny);
    void GetNextChapterInfo();
    void DOReceiveNextChapter(const JStartRead& read);
    void DOShowNextChapterInfo(const JStartRead& read);
    void SendAskrTipTOUI(eAskTipType type);
    void SendUnReadReq();
    // Whether an answer is for the node that is shown now (an answer to an
    // earlier node must not release a later one).
    bool IsForCurrentNode(MsgBase& msg) const;

    // ---- whose release it is ----
    // Nodes that the reader's tap does not release: their own action or
    // their choice does (a choice commit, a server answer, the video's end).
    static bool HoldsOwnRelease(const JConInfo& con);
    // Releases the node `conid` when it is still the one shown and still
    // held; an answer that comes after the node went on does nothing.
    void ReleaseHeldNode(int conid);

    bool readingTrigger = false;
    // The node shown now waits for its own action or choice, not for a tap;
    // its first release clears it, so a second one cannot release the next node.
    bool mHeldByNode = false;
    JChapterinfo mCurrChapterInfo;
    JChapterinfo mRootChapterInfo;
    std::optional<ReadCommitOption> mCommitOption;
    std::optional<JOptionResult> mOptionResult;
    std::unique_ptr<ResCacheFileHelper> mCacheHelper;
    std::optional<JConInfo> mCurrCont;
    int mSplitIndex = 0;
    int mContCount = 0;
    // Questions of the chapter: the points of a questioning scene.
    int mAskCount = 0;
    int mFirstConID = 0;
    std::vector<JRoleName> mRoleNameList;
    std::vector<JRoleName> mRoleHideList;
    std::vector<int> mUnlockRoleIDList;
    std::vector<Serieslist> mAskAnswerlist;
    int mISComplete = 0;
    bool mChapterLoading = true;
    IReadView* mUI = nullptr;
    std::map<int, double> mReadingMap;
    IProgressSync* mAsyncHelper = nullptr;
    std::weak_ptr<void> mAsyncAlive;
    // Stops the synchroniser and forgets its provider and last node.
    void StopAsync();
    // Sends the place now, without the time check (pause, quit); true when sent.
    bool SendAsyncNow();
};
