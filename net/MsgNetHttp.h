#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/json/Json.h"
#include "framework/MsgBase.h"
#include "framework/MsgIds.h"
#include "net/CommonInfos.h"
#include "net/ResponseInfo.h"

class MonoBase;

// One server request: built and configured by a component, sent through the
// bus (id 3000) and executed by HttpReq. Hold it in a shared pointer (Create);
// it lives until its last callback has run and is never reused.
struct MsgNetHttp : MsgBase {
    // Business parameters in the order they were added: the order of the form body.
    using BusiMap = std::vector<std::pair<std::string, std::string>>;
    using FailAction = std::function<void(const std::string& errorMsg, int code, bool isError)>;

    CommonInfos CommInfos;
    BusiMap BusiInfo;
    uint16_t BackId = 0;
    bool RequestRepeatWhenError = false;
    uint8_t AllRetryCount = 3;
    bool InvokeFailWhenServerError = true;
    std::string ServerUrl;
    uint8_t CurTryCount = 0;
    FailAction ActionFail;
    std::function<void()> ActionResult;
    std::function<void(const std::string&)> ActionBack;
    MonoBase* mMonoBase = nullptr;
    bool ShowLoading = false;

    explicit MsgNetHttp(int cmd, uint16_t backid = 0);
    static std::shared_ptr<MsgNetHttp> Create(int cmd, uint16_t backid = 0) { return std::make_shared<MsgNetHttp>(cmd, backid); }

    // Adds one parameter; a name already present gets the new value in its old place.
    MsgNetHttp& AddBusinfo(const std::string& key, const std::string& value);
    MsgNetHttp& AddBusinfo(const std::string& key, const char* value) { return AddBusinfo(key, std::string(value ? value : "")); }
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    MsgNetHttp& AddBusinfo(const std::string& key, I value)
    {
        return AddBusinfo(key, std::to_string(value));
    }
    MsgNetHttp& AddBusinfo(const std::string& key, bool value) { return AddBusinfo(key, std::string(value ? "1" : "0")); }

    // Adds the parameter `key` ("data" unless named) holding the encrypted
    // compact JSON of the record. Without a payload key the parameter is left
    // out and an error logged: the server refuses such a request.
    template <class T>
    MsgNetHttp& AddEncrypData(const T& data, const std::string& key = "data")
    {
        return AddEncryptedJson(key, engine::json::Write(data));
    }
    MsgNetHttp& AddEncryptedJson(const std::string& key, const std::string& json);

    MsgNetHttp& SetServerUrl(std::string serverUrl);
    MsgNetHttp& SetCommonLineID(int value);
    MsgNetHttp& SetRetryCount(uint8_t count);
    MsgNetHttp& SetAutoRetry(bool open);
    MsgNetHttp& SetActionResult(std::function<void()> action);

    // Takes a callback of (text), (text, code) or (text, code, isError).
    template <class F>
    MsgNetHttp& SetActionFail(F&& action)
    {
        using Fn = std::decay_t<F>;
        if constexpr (std::is_invocable_v<Fn&, const std::string&, int, bool>)
            ActionFail = std::forward<F>(action);
        else if constexpr (std::is_invocable_v<Fn&, const std::string&, int>)
            ActionFail = [fn = Fn(std::forward<F>(action))](const std::string& m, int c, bool) mutable { fn(m, c); };
        else {
            static_assert(std::is_invocable_v<Fn&, const std::string&>, "a failure callback takes (text), (text, code) or (text, code, isError)");
            ActionFail = [fn = Fn(std::forward<F>(action))](const std::string& m, int, bool) mutable { fn(m); };
        }
        return *this;
    }

    // Reads the answer as the envelope of T: ActionSuc on success (all-success
    // when asked), otherwise ActionFail; ActionResult once either way.
    template <class T>
    MsgNetHttp& SetActionSuc(std::function<void(ResponseInfo<T>&)> ActionSuc, bool AllSuccess = false)
    {
        // Kept apart from ActionBack and handed the request when it runs, so a
        // copy of the request (the bus copies one built on the stack) calls
        // back into itself. A later ActionBack takes over from it.
        ActionBack = nullptr;
        mTypedBack = [suc = std::move(ActionSuc), AllSuccess](MsgNetHttp& self, const std::string& text) {
            auto read = ResponseInfo<T>::Read(text);
            if (!read) {
                engine::Log::Error("网络返回json序列化失败:" + read.Error());
                self.CallFail(read.Error(), 0, false);
                self.CallResult();
                return;
            }
            auto& envelope = read.Value();
            if (envelope && (AllSuccess ? envelope->isAllSuccess() : envelope->isSuccess())) {
                if (suc)
                    Guard([&] { suc(*envelope); });
                self.CallResult();
                return;
            }
            self.CallResult();
            if (envelope)
                self.CallFail(envelope->msg, envelope->code, false);
            else
                self.CallFail(std::string(), 0, false);
        };
        return *this;
    }

    // Checks the network, remembers the sender, shows its loading indicator
    // when asked and sends the request through it.
    void Send(MonoBase* mono, bool showLoading = false);

    // The sender while it lives; none once it has been destroyed.
    MonoBase* Sender() const;
    void SetSender(MonoBase* mono);

    void CallFail(const std::string& errorMsg, int code, bool isError);
    void CallResult();
    // ActionBack when set, otherwise the typed success callback.
    void CallBack(const std::string& text);

    // The parameters as the failure log writes them: "value:name\r\n" each,
    // with secrets (passwords, tokens) replaced by a mark.
    std::string BusiInfoForLog() const;
    static bool IsSecretParameter(const std::string& key);
    static constexpr const char* REDACTED = "<hidden>";

    // Runs a caller's callback; an error inside it is logged, not thrown on.
    template <class F>
    static void Guard(F&& fn)
    {
        try {
            fn();
        } catch (const std::exception& e) {
            engine::Log::Exception(std::string("request callback failed: ") + e.what());
        } catch (...) {
            engine::Log::Exception("request callback failed");
        }
    }

private:
    std::weak_ptr<void> mMonoAlive;
    std::function<void(MsgNetHttp&, const std::string&)> mTypedBack;
};
