/*
 * Gives the caller a movable handle on a transfer that the HTTP client also holds while it runs.
 * The getters read the shared transfer live and fall back to empty values without one; Cancel and
 * Detach are the two ways to let go, and the destructor takes the first.
 */
#include "engine/net/HttpCall.h"

#include "engine/net/HttpClient.h"
#include "engine/net/HttpTransfer.h"

namespace engine {

namespace {
    const HttpResponse& EmptyResponse()
    {
        static const HttpResponse empty;
        return empty;
    }
}

HttpCall::HttpCall(std::shared_ptr<detail::HttpTransfer> transfer)
    : mTransfer(std::move(transfer))
{
}

HttpCall& HttpCall::operator=(HttpCall&& other) noexcept
{
    if (this != &other) {
        Cancel();
        mTransfer = std::move(other.mTransfer);
    }
    return *this;
}

HttpCall::~HttpCall() { Cancel(); }

bool HttpCall::IsDone() const { return mTransfer && mTransfer->response.IsDone(); }

const HttpResponse& HttpCall::Response() const { return mTransfer ? mTransfer->response : EmptyResponse(); }

int64_t HttpCall::Received() const { return mTransfer ? mTransfer->received : 0; }

int64_t HttpCall::Total() const { return mTransfer ? mTransfer->total : 0; }

long HttpCall::HeaderStatus() const { return mTransfer ? mTransfer->headerStatus : 0; }

std::string_view HttpCall::Header(std::string_view name) const
{
    return mTransfer ? mTransfer->response.Header(name) : std::string_view();
}

std::string HttpCall::TakeBody()
{
    std::string out;
    // The limit on the body size is counted in a separate field, so taking bytes does not reset
    // it.
    if (mTransfer)
        out.swap(mTransfer->response.body);
    return out;
}

void HttpCall::Cancel()
{
    if (!mTransfer)
        return;
    if (!mTransfer->detached) {
        if (!mTransfer->response.IsDone()) {
            // This also marks the response as cancelled, so a step still awaiting the transfer
            // finds it done.
            HttpClient::Instance().Cancel(*mTransfer);
        } else {
            // Finished in this frame's poll but not yet called back.
            mTransfer->request.onComplete = nullptr;
            mTransfer->request.onProgress = nullptr;
        }
    }
    mTransfer.reset();
}

void HttpCall::Detach()
{
    if (mTransfer)
        mTransfer->detached = true;
    // The client's own reference keeps a running transfer alive; with this one gone, the
    // destructor has nothing to cancel.
    mTransfer.reset();
}

bool HttpCall::Awaiter::await_ready() const { return Finished(transfer); }

// An empty handle counts as finished here, unlike in IsDone, so awaiting it does not wait forever.
bool HttpCall::Awaiter::Finished(const std::shared_ptr<detail::HttpTransfer>& t) { return !t || t->response.IsDone(); }

const HttpResponse& HttpCall::Awaiter::await_resume() const { return transfer ? transfer->response : EmptyResponse(); }

} // namespace engine
