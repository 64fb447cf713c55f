#pragma once
#include <functional>
#include <optional>

// The reader's place that the progress synchroniser saves: a reply node is
// saved as the chapter node it answers (its `pconid`).
struct AsyncBean {
    int chapterid = 0;
    int branchid = 0;
    int issession = 0;
    int firstConid = 0;
    int conid = 0;
};

// What the reading controller tells the progress synchroniser (which lives
// with the companion screens). The controller never waits for it: every call
// returns at once and the synchroniser talks to the server on its own.
class IProgressSync {
public:
    using FuncAsync = std::function<std::optional<AsyncBean>()>;

    virtual ~IProgressSync() = default;
    // A chapter's content starts: forget the last node sent, keep the
    // provider of the current place and start the periodic synchronisation.
    virtual void StartAsync(FuncAsync funcAsync) = 0;
    // Reading stops: drop the provider, its timers and the last node sent.
    virtual void StopAsync() = 0;
    // Sends the current place now; with the time check nothing is sent
    // within a few seconds of the last attempt.
    virtual void StartToAsync(bool needCheckTime) = 0;
    virtual void StartStartToAsyncDelay(float second, bool needCheckTime) = 0;
    // Sends the current place now without the time check; false when
    // nothing was sent (no place, or the place already sent).
    virtual bool DOSendAsync() = 0;
    // Real time (since start-up) of the last attempt.
    virtual double PreAsyncTime() const = 0;
    virtual void SetPreAsyncTime(double realtime) = 0;
};
