#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Component.h"
#include "resources/AudioLoaderValues.h"

// Decodes MP3 bytes into clips off the main thread: at most three workers
// decode, and the main thread turns one finished job per frame into a clip
// and answers its callback, which bounds the cost of a frame.
class ResThreadAudioClipLoader : public engine::Component {
public:
    static constexpr int kMaxWorkers = 3;
    static inline ResThreadAudioClipLoader* Instance = nullptr;

    // The loader of the process, created on a node of its own the first time.
    static ResThreadAudioClipLoader* GetOrCreate();

    ~ResThreadAudioClipLoader() override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Queues a job; `callBack` later receives (key, clip) on the main thread.
    // A job whose bytes do not decode is logged and never answered.
    void LoadAudioClipAsync(std::vector<uint8_t> data, std::string key, AudioLoaderValues::CallBack callBack);

    // Fewer workers than the limit (at least one), for measuring.
    void SetWorkerLimit(int workers);
    int WorkerLimit() const;
    int StartedWorkers() const;
    size_t WaitingJobs() const;
    size_t FinishedJobs() const;

private:
    void WorkerLoop();
    void Decode(AudioLoaderValues& job);
    void StopWorkers();

    // Each queue has its own lock, held only to add or take a job; decoding
    // runs outside them.
    mutable std::mutex mJobLock;
    std::deque<std::shared_ptr<AudioLoaderValues>> mJobQueue;
    mutable std::mutex mDoneLock;
    std::deque<std::shared_ptr<AudioLoaderValues>> mDoneQueue;

    // The worker pool: one work item per queued job.
    mutable std::mutex mPoolLock;
    std::condition_variable mPoolWake;
    std::vector<std::thread> mWorkers;
    int mWorkItems = 0;
    int mIdleWorkers = 0;
    int mWorkerLimit = kMaxWorkers;
    bool mStopping = false;
};
