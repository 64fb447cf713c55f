#include "resources/ResDecodeWorkers.h"

#include "engine/media/Texture.h"
#include "engine/core/LoopWake.h"

ResDecodeWorkers& ResDecodeWorkers::Instance()
{
    static ResDecodeWorkers workers;
    return workers;
}

ResDecodeWorkers::ResDecodeWorkers()
{
    // The picture decoder initialises itself on first use without a lock;
    // a first decode here, on the main thread, keeps the workers from racing it.
    if (auto probe = engine::Texture::Create(1, 1))
        if (auto png = probe->EncodePNG())
            (void)engine::Texture::Decode(*png);
}

ResDecodeWorkers::~ResDecodeWorkers()
{
    {
        std::lock_guard lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    for (auto& t : mThreads)
        t.join();
}

void ResDecodeWorkers::Post(std::function<void()> work)
{
    {
        std::lock_guard lock(mMutex);
        mQueue.push_back(std::move(work));
        if (mThreads.size() < kThreads && mThreads.size() < mQueue.size())
            mThreads.emplace_back([this] { Loop(); });
    }
    mWake.notify_one();
}

void ResDecodeWorkers::Loop()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mMutex);
            mWake.wait(lock, [this] { return mStop || !mQueue.empty(); });
            if (mStop)
                return;
            work = std::move(mQueue.front());
            mQueue.pop_front();
        }
        work();
        // The step waiting for this result goes on in the next frame, which a waiting loop starts now.
        engine::LoopWake::Wake();
    }
}
