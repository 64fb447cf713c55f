#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Two background threads that decode what the loaders read (pictures, sound,
// rig packages), so that no decode holds up a frame. A step hands work over
// with Run and waits for Done() with WaitUntil; the work touches neither the
// bus nor the scene. Create the instance on the main thread.
class ResDecodeWorkers {
public:
    static constexpr int kThreads = 2;

    template <class T>
    struct Job {
        std::atomic<bool> done { false };
        std::optional<T> result; // empty when the work threw
        std::string error;       // what it threw
        bool Done() const { return done.load(std::memory_order_acquire); }
    };

    static ResDecodeWorkers& Instance();
    ~ResDecodeWorkers();

    template <class T>
    std::shared_ptr<Job<T>> Run(std::function<T()> work)
    {
        auto job = std::make_shared<Job<T>>();
        Post([job, work = std::move(work)] {
            try {
                job->result.emplace(work());
            } catch (const std::exception& e) {
                job->error = e.what();
            } catch (...) {
                job->error = "unknown failure";
            }
            job->done.store(true, std::memory_order_release);
        });
        return job;
    }

private:
    ResDecodeWorkers();
    void Post(std::function<void()> work);
    void Loop();

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mQueue;
    std::vector<std::thread> mThreads;
    bool mStop = false;
};
