#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "companions/dialy/DialyLogBuilder.h"
#include "framework/MonoBase.h"
#include "framework/StoryMsgRecords.h"
#include "net/AnswerRecords.h"
#include "story/ReadingRecords.h"

class UIDialy;
struct MsgNetHttp;

// The diary screen's logic: opens the panel on a tab, fetches the diary of
// finished sections (50190) and the read data (50525), and rebuilds the log
// of what was read on a worker. It lives for the whole run; hiding the panel
// forgets every list, so each opening asks again.
class LogicDialy : public LogicBase {
public:
    enum eTab : int { TAB_LOG = 0, TAB_DIALY = 1 };

    UIDialy* mUI = nullptr;
    // The opening's entry message.
    std::shared_ptr<MsgLogicDialy> mMsg;
    // The diary, newest chapter first; none until asked for.
    std::optional<std::vector<JParentDialyInfo>> mDialyList;
    int mCurrDialyIndex = 0;
    std::optional<std::string> roleName;
    std::optional<JUserReadData> mReadData;
    // The log in reading order, and the earliest chapter whose content heads it.
    std::vector<JConInfo> mConList;
    std::optional<JChapterinfo> mCurrLogChapter;

    // How long a rebuild waits for one chapter file, in real seconds.
    double mContentTimeout = 10;
    // How a rebuild reads a chapter file; unset, it asks the resource loader
    // on the main thread and waits.
    DialyLogBuilder::ContentLoader mContentLoader;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void OnDestroy() override;

    int GetLogCount() const { return static_cast<int>(mConList.size()); }
    const JConInfo* GetLogInfo(int index) const;
    std::string GetLeadRoleName();
    void ChangeTab(int type);
    // isNext: towards newer chapters (the right button).
    void ChangeDialyIndex(bool isNext);
    void ContinueRead();
    // Forgets this opening's data; the panel calls it when it hides.
    void Hide();

    // Rebuilds the log on a worker behind the loading indicator.
    void InitLogListThread();
    // Puts the chapter before the log's first chapter in front of it, on a
    // worker; ignored while a rebuild runs.
    void LoadPreChapter();
    // Runs `actionThread` on a new worker behind the loading indicator, then
    // `actionDone` on the main thread.
    void DoAsyncWithLoading(std::function<void()> actionThread, std::function<void()> actionDone);

    // Whether the read data is being fetched or the log is being rebuilt.
    bool IsLogBusy() const { return mReadDataLoading || mLogBuilding; }
    // Workers started and not yet joined.
    size_t RunningWorkers() const { return mWorkers.size(); }
    // Each opening (and each hide) starts a new one.
    int Opening() const { return mOpening; }

private:
    void DoOpen(MsgLogicDialy& msg);
    void DoShowDialyList(MsgBase& msg);
    void ShowDialyInfo();
    void RequestReadData();
    std::shared_ptr<DialyLogBuilder> NewBuilder();
    DialyLogBuilder::ContentLoader MainThreadLoader(const std::shared_ptr<DialyLogBuilder>& builder);
    engine::Task PollWorker(std::shared_ptr<std::atomic<bool>> done, std::function<void()> actionDone);
    void JoinFinished();
    void StopWorkers();

    int mOpening = 0;
    bool mReadDataLoading = false;
    bool mLogBuilding = false;
    // The rebuild in progress; told to give up when the panel hides.
    std::shared_ptr<DialyLogBuilder> mBuilder;
    std::shared_ptr<MsgNetHttp> mDialyRequest;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> mWorkers;
    int mLoadingShown = 0;
};
