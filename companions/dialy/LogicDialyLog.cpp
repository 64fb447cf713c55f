// The log tab's side of the diary logic: rebuilding the log on a worker and
// adding earlier chapters in front of it.
#include <chrono>

#include "companions/dialy/LogicDialy.h"
#include "companions/dialy/UIDialy.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "framework/LogicBaseThread.h"
#include "framework/ResMsgRecords.h"
#include "startup/GlobalGameConfig.h"

using engine::Log;

namespace {

// Bounds how late a waiting worker notices a finished file, a cancel or the timeout: about 50 ms.
constexpr auto kWaitStep = std::chrono::milliseconds(50);
constexpr double kPollSeconds = 0.1;

// What one chapter-file request hands back to the waiting worker.
struct PendingFile {
    // Set after `text` is written. The worker reads `text` only once it sees this flag true, so
    // the two threads need no lock.
    std::atomic<bool> done { false };
    std::optional<std::string> text;
};

} // namespace

std::shared_ptr<DialyLogBuilder> LogicDialy::NewBuilder()
{
    // Without read data the builder gets an empty record. The loader is left null because
    // MainThreadLoader needs the finished builder first; callers set it before starting the
    // worker.
    const JUserReadData readData = mReadData.value_or(JUserReadData {});
    auto builder = std::make_shared<DialyLogBuilder>(readData,
        DialyLogSources::Snapshot(GlobalGameConfig::Instance().mResData, readData), nullptr);
    if (mMsg) {
        builder->mCurrChapterInfo = mMsg->CurrChapterInfo;
        builder->mConID = mMsg->ConID;
        builder->mPConID = mMsg->PConID;
    }
    return builder;
}

// Chapter files are read by the resource loader, on the main thread: the
// worker posts the request there and waits in short steps, for a while only.
DialyLogBuilder::ContentLoader LogicDialy::MainThreadLoader(const std::shared_ptr<DialyLogBuilder>& builder)
{
    // A loader set from outside replaces all of this, including the path check, the cancel check
    // and the timeout.
    if (mContentLoader)
        return mContentLoader;
    // The loader is handed back to this same builder, so a shared pointer here could keep the
    // builder alive through itself.
    std::weak_ptr<DialyLogBuilder> weakBuilder = builder;
    std::weak_ptr<void> alive = AliveToken();
    const double timeout = mContentTimeout;
    return [this, weakBuilder, alive, timeout](const JChapterinfo& chapter) -> std::optional<std::string> {
        if (!engine::Paths::IsContainedRelativePath(chapter.confile)) {
            Log::Warning("章节内容文件不在数据目录内:" + chapter.confile);
            return std::nullopt;
        }
        auto pending = std::make_shared<PendingFile>();
        // Id and path are copied and `pending` is shared, because the worker may have given up and
        // dropped `chapter` before this call runs.
        LogicBaseThread::AddCall([this, alive, pending, chapterid = chapter.chapterid, confile = chapter.confile] {
            if (alive.expired()) {
                // Releases the worker without text instead of letting it wait out the timeout.
                pending->done = true;
                return;
            }
            auto request = std::make_shared<MsgResSingleFileInfo>();
            request->FileType = eFileType::Text;
            request->ReqInfo = { std::to_string(chapterid), confile };
            request->SingleResCallBack = [pending](ResKeyObject result) {
                // A result that is not text leaves `text` unset, yet `done` is still set so that
                // the wait ends.
                if (const std::string* text = result.second.Text())
                    pending->text = *text;
                pending->done = true;
            };
            SendMsg(std::static_pointer_cast<MsgBase>(request));
        });
        const auto start = std::chrono::steady_clock::now();
        while (!pending->done) {
            // StopWorkers blocks the main thread while joining, so the posted call can't run then.
            // This check is what lets the worker leave.
            auto owner = weakBuilder.lock();
            if (!owner || owner->mCancel)
                return std::nullopt;
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeout)
                return std::nullopt;
            std::this_thread::sleep_for(kWaitStep);
        }
        return std::move(pending->text);
    };
}

void LogicDialy::InitLogListThread()
{
    if (mLogBuilding)
        return;
    mLogBuilding = true;
    auto builder = NewBuilder();
    builder->SetLoader(MainThreadLoader(builder));
    mBuilder = builder;
    const int opening = mOpening;
    DoAsyncWithLoading([builder] { builder->InitLogListThread(); },
        [this, builder, opening] {
            // Hide raises mOpening and drops mBuilder, so a result from a closed opening ends
            // here. It must not touch the flags, which may already belong to a newer rebuild.
            if (opening != mOpening || builder != mBuilder)
                return;
            mBuilder.reset();
            mLogBuilding = false;
            mConList = std::move(builder->mConList);
            mCurrLogChapter = builder->mCurrLogChapter;
            // The last index is the newest line. For an empty log it is -1, which refreshes
            // without scrolling.
            if (mUI)
                mUI->UpdateLogView(GetLogCount() - 1);
        });
}

void LogicDialy::LoadPreChapter()
{
    // A drag while the log is still being built would start a second
    // worker on the same log.
    if (IsLogBusy())
        return;
    if (!mCurrLogChapter || mCurrLogChapter->prechapterid <= 0) {
        Log::Info("上拉没有更多内容咯");
        return;
    }
    mLogBuilding = true;
    auto builder = NewBuilder();
    // The new builder is given the chapter that heads the log, not the lines already loaded; what
    // it returns is inserted in front of them.
    builder->mCurrLogChapter = mCurrLogChapter;
    builder->SetLoader(MainThreadLoader(builder));
    mBuilder = builder;
    const int opening = mOpening;
    const int oldCount = GetLogCount();
    DoAsyncWithLoading([builder] { builder->LoadPreChapter(); },
        [this, builder, opening, oldCount] {
            if (opening != mOpening || builder != mBuilder)
                return;
            mBuilder.reset();
            mLogBuilding = false;
            mCurrLogChapter = builder->mCurrLogChapter;
            mConList.insert(mConList.begin(), std::make_move_iterator(builder->mConList.begin()),
                std::make_move_iterator(builder->mConList.end()));
            // With mAdded 20 and 50 old lines the view goes to index 23; with only 2 old lines it
            // goes to 20.
            const int target = builder->mAdded + (oldCount > 3 ? 3 : 0);
            if (mUI)
                mUI->UpdateLogView(target);
        });
}

void LogicDialy::DoAsyncWithLoading(std::function<void()> actionThread, std::function<void()> actionDone)
{
    JoinFinished();
    // Overlapping calls share one indicator: the first shows it, and PollWorker hides it when the
    // count returns to 0.
    if (mLoadingShown++ == 0)
        ShowLoading();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([actionThread = std::move(actionThread), done] {
        // An exception leaving a thread function ends the program. After one is logged here,
        // `done` is still set and `actionDone` still runs.
        try {
            if (actionThread)
                actionThread();
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
        done->store(true);
    });
    mWorkers.push_back({ std::move(thread), done });
    StartCoroutine(PollWorker(done, std::move(actionDone)));
}

// Both parameters are taken by value so that they live in the coroutine across its waits.
engine::Task LogicDialy::PollWorker(std::shared_ptr<std::atomic<bool>> done, std::function<void()> actionDone)
{
    while (!done->load())
        co_await engine::WaitRealtime(kPollSeconds);
    // Joined before `actionDone`, so the thread has ended when its results are taken.
    JoinFinished();
    if (--mLoadingShown == 0)
        HideLoading();
    if (actionDone)
        actionDone();
}

void LogicDialy::JoinFinished()
{
    for (auto it = mWorkers.begin(); it != mWorkers.end();) {
        if (it->done->load()) {
            // Destroying a joinable std::thread ends the program, so the join comes before the
            // erase. It is short, as setting `done` is the worker's last step.
            if (it->thread.joinable())
                it->thread.join();
            it = mWorkers.erase(it);
        } else {
            ++it;
        }
    }
}

void LogicDialy::StopWorkers()
{
    // Cancel must come before the joins, or a worker waiting for a file would hold the main thread
    // until its timeout. Builders of earlier openings were already cancelled by Hide.
    if (mBuilder)
        mBuilder->mCancel = true;
    for (auto& worker : mWorkers)
        if (worker.thread.joinable())
            worker.thread.join();
    mWorkers.clear();
}
