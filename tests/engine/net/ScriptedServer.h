#pragma once
// A scripted HTTP server on 127.0.0.1 with an ephemeral port, for the
// network tests: records every request and answers with the test's handler.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testkit {

class ScriptedServer {
public:
    struct Seen {
        std::string method;
        std::string path;
        std::string target; // path and query as received
        std::string body;
        httplib::Headers headers;
        httplib::Params params; // query and form values, decoded
        std::string Header(const std::string& name) const
        {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
        std::string Param(const std::string& name) const
        {
            auto it = params.find(name);
            return it == params.end() ? std::string() : it->second;
        }
        // The raw query text after "?".
        std::string Query() const
        {
            auto q = target.find('?');
            return q == std::string::npos ? std::string() : target.substr(q + 1);
        }
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit ScriptedServer(int threads = 8)
    {
        mServer.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
        // One request per connection: a kept-alive connection would hold a
        // worker, and the server's shutdown, for its whole keep-alive time.
        mServer.set_keep_alive_max_count(1);
        auto route = [this](const httplib::Request& req, httplib::Response& res) {
            Handler h;
            {
                std::lock_guard lock(mMutex);
                mSeen.push_back({ req.method, req.path, req.target, req.body, req.headers, req.params });
                h = mHandler;
            }
            if (h)
                h(req, res);
            else
                res.set_content("{\"code\":1,\"msg\":\"\",\"data\":{}}", "application/json");
        };
        mServer.Get(".*", route);
        mServer.Post(".*", route);
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        while (!mServer.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScriptedServer() { Stop(); }

    void Stop()
    {
        mStopping = true;
        mServer.stop();
        if (mThread.joinable())
            mThread.join();
    }

    void On(Handler handler)
    {
        std::lock_guard lock(mMutex);
        mHandler = std::move(handler);
    }
    // Answers every request with this body.
    void Reply(std::string body, int status = 200)
    {
        On([body = std::move(body), status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
    }

    // Blocks a handler for `seconds` of real time, or until the server stops.
    void Hold(double seconds)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!mStopping && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    int Port() const { return mPort; }
    std::string Url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }

    std::vector<Seen> Requests() const
    {
        std::lock_guard lock(mMutex);
        return mSeen;
    }
    size_t Count() const
    {
        std::lock_guard lock(mMutex);
        return mSeen.size();
    }

private:
    httplib::Server mServer;
    std::thread mThread;
    int mPort = 0;
    std::atomic<bool> mStopping { false };
    mutable std::mutex mMutex;
    std::vector<Seen> mSeen;
    Handler mHandler;
};

} // namespace testkit
