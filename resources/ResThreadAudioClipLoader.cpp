/*
 * Decodes MP3 data on a small pool of threads and hands out at most one clip per Update.
 * LoadAudioClipAsync queues a job and counts a work item; a worker claims the item, decodes the
 * front job and moves it to the done queue, where Update makes the clip and calls back. Pool
 * counters, waiting jobs and finished jobs have separate locks. A job that fails is logged and
 * gets no callback.
 */
#include "resources/ResThreadAudioClipLoader.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "resources/Mp3DecodeHelper.h"

using engine::Log;

ResThreadAudioClipLoader* ResThreadAudioClipLoader::GetOrCreate()
{
    // Awake sets Instance, so this relies on AddComponent running Awake before it returns.
    if (!Instance)
        engine::Node::Create("ResThreadAudioClipLoader")->AddComponent<ResThreadAudioClipLoader>();
    return Instance;
}

ResThreadAudioClipLoader::~ResThreadAudioClipLoader()
{
    StopWorkers();
    if (Instance == this)
        Instance = nullptr;
}

void ResThreadAudioClipLoader::Awake()
{
    Instance = this;
    std::lock_guard lock(mPoolLock);
    mWorkerLimit = kMaxWorkers;
}

void ResThreadAudioClipLoader::OnDestroy()
{
    StopWorkers();
    if (Instance == this)
        Instance = nullptr;
}

void ResThreadAudioClipLoader::StopWorkers()
{
    // The threads are moved out under the lock and joined after its release, since a worker needs
    // mPoolLock to see mStopping. A second call finds no threads, so OnDestroy and the destructor
    // can both run it.
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mPoolLock);
        mStopping = true;
        workers = std::move(mWorkers);
        mWorkers.clear();
    }
    mPoolWake.notify_all();
    // A worker in the middle of a decode finishes it first; its job is dropped.
    for (auto& t : workers)
        if (t.joinable())
            t.join();
    std::lock_guard jobs(mJobLock);
    mJobQueue.clear();
    std::lock_guard done(mDoneLock);
    mDoneQueue.clear();
}

void ResThreadAudioClipLoader::SetWorkerLimit(int workers)
{
    // Lowering the limit ends no started thread; it only holds back new ones.
    std::lock_guard lock(mPoolLock);
    mWorkerLimit = std::clamp(workers, 1, kMaxWorkers);
}

int ResThreadAudioClipLoader::WorkerLimit() const
{
    std::lock_guard lock(mPoolLock);
    return mWorkerLimit;
}

int ResThreadAudioClipLoader::StartedWorkers() const
{
    std::lock_guard lock(mPoolLock);
    return static_cast<int>(mWorkers.size());
}

size_t ResThreadAudioClipLoader::WaitingJobs() const
{
    std::lock_guard lock(mJobLock);
    return mJobQueue.size();
}

size_t ResThreadAudioClipLoader::FinishedJobs() const
{
    std::lock_guard lock(mDoneLock);
    return mDoneQueue.size();
}

void ResThreadAudioClipLoader::LoadAudioClipAsync(std::vector<uint8_t> data, std::string key, AudioLoaderValues::CallBack callBack)
{
    auto job = std::make_shared<AudioLoaderValues>();
    job->mData = std::move(data);
    job->mSourceKey = std::move(key);
    job->mCallBack = std::move(callBack);
    {
        // The job goes in before its work item is counted, so a worker that claims an item finds a
        // job waiting.
        std::lock_guard lock(mJobLock);
        mJobQueue.push_back(std::move(job));
    }
    std::lock_guard lock(mPoolLock);
    if (mStopping)
        return;
    // An item stays counted until a worker claims it, and that worker stays counted as idle until
    // then: with one idle worker, a second item posted before it wakes gives 2 > 1 and may start
    // another thread.
    ++mWorkItems;
    // A new thread only when no started one is free to take the item.
    if (mWorkItems > mIdleWorkers && static_cast<int>(mWorkers.size()) < mWorkerLimit)
        mWorkers.emplace_back([this] { WorkerLoop(); });
    mPoolWake.notify_one();
}

void ResThreadAudioClipLoader::WorkerLoop()
{
    for (;;) {
        {
            std::unique_lock lock(mPoolLock);
            ++mIdleWorkers;
            mPoolWake.wait(lock, [this] { return mStopping || mWorkItems > 0; });
            --mIdleWorkers;
            if (mStopping)
                return;
            --mWorkItems;
        }
        std::shared_ptr<AudioLoaderValues> job;
        {
            std::lock_guard lock(mJobLock);
            if (mJobQueue.empty())
                continue;
            job = std::move(mJobQueue.front());
            mJobQueue.pop_front();
        }
        Decode(*job);
        if (job->TargetClip) {
            std::lock_guard lock(mDoneLock);
            mDoneQueue.push_back(std::move(job));
        }
    }
}

void ResThreadAudioClipLoader::Decode(AudioLoaderValues& job)
{
    try {
        auto wav = Mp3DecodeHelper::FromMp3ToWAV(job.mData);
        if (!wav) {
            Log::Error("MP3解码失败:" + job.mSourceKey + "," + wav.Error());
            return;
        }
        job.TargetClip = std::move(*wav);
        // The MP3 bytes are freed now because the job may wait several frames in the done queue.
        job.mData.clear();
        job.mData.shrink_to_fit();
    } catch (const std::exception& e) {
        // Out of memory on a huge stream, most likely; the job is dropped like any failure.
        Log::Error("MP3解码失败:" + job.mSourceKey + "," + e.what());
    }
}

void ResThreadAudioClipLoader::Update()
{
    std::shared_ptr<AudioLoaderValues> job;
    {
        // The lock covers only the pop, so workers can add finished jobs while the clip is built
        // and the callback runs.
        std::lock_guard lock(mDoneLock);
        if (mDoneQueue.empty())
            return;
        job = std::move(mDoneQueue.front());
        mDoneQueue.pop_front();
    }
    auto clip = Mp3DecodeHelper::MakeMonoClip(std::move(*job->TargetClip), "tmpSound");
    if (!clip) {
        Log::Error("MP3解码失败:" + job->mSourceKey + ",unusable output format");
        return;
    }
    if (job->mCallBack)
        job->mCallBack({ job->mSourceKey, std::move(clip) });
}
