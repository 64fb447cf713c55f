#pragma once
#include <coroutine>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Task.h"
#include "engine/net/HttpResponse.h"

namespace engine {

namespace detail {
    struct HttpTransfer;
}

// The caller's hold on one transfer. Dropping the handle cancels the transfer
// (no callback runs after that), so a component that keeps its calls as
// members, or awaits them in its steps, cancels them when it is destroyed.
// `co_await call` inside a step resumes on the first frame after completion
// and yields the response.
class HttpCall {
public:
    HttpCall() = default;
    explicit HttpCall(std::shared_ptr<detail::HttpTransfer> transfer);
    HttpCall(HttpCall&&) noexcept = default;
    HttpCall& operator=(HttpCall&& other) noexcept;
    HttpCall(const HttpCall&) = delete;
    HttpCall& operator=(const HttpCall&) = delete;
    ~HttpCall();

    bool Valid() const { return static_cast<bool>(mTransfer); }
    bool IsDone() const;
    const HttpResponse& Response() const;
    // Bytes received so far and the expected total (0 when unknown).
    int64_t Received() const;
    int64_t Total() const;
    // While the transfer runs: the status of the answer's header block (0
    // before it came, and for file:// reads), its headers so far, and the body
    // bytes received since the last take, moved out so that a long download
    // never holds more than what arrived in between. The final response
    // keeps only what was not taken.
    long HeaderStatus() const;
    std::string_view Header(std::string_view name) const;
    std::string TakeBody();
    // Stops the transfer now; its callbacks do not run.
    void Cancel();
    // Lets the transfer run to its end without this handle; its callbacks still run.
    void Detach();

    struct Awaiter {
        std::shared_ptr<detail::HttpTransfer> transfer;
        bool await_ready() const;
        template <class P>
        void await_suspend(std::coroutine_handle<P> h)
        {
            WaitState w;
            w.kind = WaitState::Kind::Predicate;
            w.predicate = [t = transfer] { return Finished(t); };
            detail::SetWait(h, std::move(w));
        }
        const HttpResponse& await_resume() const;
        static bool Finished(const std::shared_ptr<detail::HttpTransfer>& t);
    };
    Awaiter operator co_await() const { return Awaiter { mTransfer }; }

private:
    std::shared_ptr<detail::HttpTransfer> mTransfer;
};

} // namespace engine
