/*
 * Drives network requests end to end over loopback and checks both what the scripted server
 * received and what the caller was told. A request built with MsgNetHttp goes through the sending
 * component to the executor. Its answer then comes back as a message for the listening component,
 * as callbacks on the request, or as both. The tests share the fixture's environment hooks, server
 * and log, so they change a hook or a reply first, then send, then run frames until the executor
 * is idle. Callbacks write short strings into one list, which lets a test compare order as well as
 * content.
 */
#include "net/HttpReq.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/net/HttpClient.h"

#include "net/payload/RequestSign.h"
#include "startup/AppSettings.h"
#include "tests/net/NetFixture.h"

using testkit::NetTest;

namespace {

// Payload used for both answers and encrypted records. The order given to DS_JSON is the key order
// the encryption test expects, and the braces there fill the members in declaration order, so
// moving a member affects both.
struct Probe {
    int id;
    int a = 0;
    std::string b;
    DS_JSON(id, a, b)
};

// Adds a sender that listens for two back ids and a recorder for callbacks on top of the shared
// network fixture.
class HttpReqTest : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // Must be set before the first frame: the sender copies this list and registers it in
        // Start, so ids added later would not be heard.
        sender->listen = { 6006, 6003 };
        StartComponents();
    }
    // A request whose callbacks write what happened into `events`.
    std::shared_ptr<MsgNetHttp> Recorded(int cmd, uint16_t backId = 0, bool allSuccess = true)
    {
        // With back id 0 the tests look at callbacks alone; 6006 or 6003 also brings a message to
        // the sender.
        auto msg = MsgNetHttp::Create(cmd, backId);
        // A failure is written as message, code and kind. The kind is "error" when the request
        // itself failed and "answer" when a reply came but was refused or unreadable, for example
        // "fail x|7|answer".
        msg->SetActionFail([this](const std::string& m, int code, bool isError) {
            events.push_back("fail " + m + "|" + std::to_string(code) + "|" + (isError ? "error" : "answer"));
        });
        msg->SetActionResult([this] { events.push_back("result"); });
        // Data may be null when allSuccess is false, so -1 stands for a success without data and
        // the pointer is not followed.
        msg->SetActionSuc<Probe>([this](ResponseInfo<Probe>& r) { events.push_back("suc " + std::to_string(r.data ? r.data->id : -1)); },
            allSuccess);
        return msg;
    }
    // Filled through the captured fixture, so entries can still arrive after the sender is gone.
    // Tests that loop over cases clear it before each one.
    std::vector<std::string> events;
};

// Pins the exact bytes of one request. The environment values come from the fixture, where the
// system name has spaces and the model is padded: the name loses its spaces, while the model is
// only trimmed and keeps the inner one.
TEST_F(HttpReqTest, SendsTheSignedQueryHeadersAndFormBody)
{
    // The gap is taken off the local clock: 1700000000000 - 250 gives the time 1699999999750
    // expected below.
    NetEnvironment::Instance().ServerTimeGap = [] { return std::string("250"); };
    auto msg = MsgNetHttp::Create(50261);
    msg->AddBusinfo("rootchapterid", 7).AddBusinfo("opid", "3,1,2").AddBusinfo("name", "侦探 A");
    msg->Send(sender);
    ASSERT_TRUE(RunUntilIdle());

    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    const auto& r = seen[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/v2");
    RequestSign::Values v;
    v.cmd = 50261;
    v.vc = "17";
    v.vn = "1.2.0";
    v.mid = "dev-1";
    v.sys = "Linux6.1Debian";
    v.model = "Test Box";
    v.sc = "sub";
    v.time = now - 250;
    // Compared twice on purpose: against the shared query builder, then against a literal. The
    // literal catches a change in the builder itself, which would alter both sides of the first
    // check alike.
    EXPECT_EQ(r.Query(), engine::HttpClient::EscapeUrl(RequestSign::Query(v)));
    EXPECT_EQ(r.Query(),
        "cmd=50261&pl=1&uid=0&vn=1.2.0&mid=dev-1&time=1699999999750&novelid=3782&lineid=&ot=1&model=Test%20Box"
        "&sys=Linux6.1Debian&chl=hobev&token=&sc=sub&vc=17");
    // The signature is recomputed from the same values, with the app key appended after the signed
    // part. The key takes part in the hash but does not appear in the expected query.
    EXPECT_EQ(r.Header("C-Sign"), RequestSign::Md5Hex(RequestSign::SignedPart(v) + "&appkey=" + kAppKey));
    EXPECT_EQ(r.Header("User-Agent"), "QznFiction/1/1.2.0/hobev/Linux6.1Debian/Test Box");
    // Fields keep the order they were added. Commas become %2C, a space becomes %20 rather than a
    // plus sign, and the Chinese text is escaped byte by byte as UTF-8.
    EXPECT_EQ(r.body, "rootchapterid=7&opid=3%2C1%2C2&name=%E4%BE%A6%E6%8E%A2%20A");
    EXPECT_EQ(r.Param("model"), "Test Box");
    EXPECT_EQ(r.Param("name"), "侦探 A");
}

// An empty channel and a novel id of 0 count as unset and fall back to the built-in values; other
// settings reach the query and the user agent unchanged.
TEST_F(HttpReqTest, ChannelAndNovelAreTheSettingsWithTheBuiltInValuesAsDefaults)
{
    // Apply replaces settings shared by the whole process, so the current ones are kept here and
    // put back at the end.
    const AppSettings saved = AppSettings::Current();
    struct Case {
        const char* what;
        std::string channel;
        int novelId;
        std::string chl;
        std::string novelid;
    };
    for (const auto& c : std::vector<Case> {
             { "settings", "steam", 42, "steam", "42" },
             { "unset settings", "", 0, "hobev", "3782" },
         }) {
        AppSettings settings;
        settings.appKey = kAppKey;
        settings.channel = c.channel;
        settings.novelId = c.novelId;
        settings.Apply();
        // Apply has to come first: the reset drops the fixture's overrides, and the client
        // defaults are then taken from the settings just applied.
        NetEnvironment::Reset();
        NetEnvironment::UseClientDefaults();
        EXPECT_EQ(NetEnvironment::Instance().Channel, c.chl) << c.what;
        EXPECT_EQ(NetEnvironment::Instance().NovelId, std::stoi(c.novelid)) << c.what;
        // Set after the defaults, so that the send does not depend on the network state of the
        // machine running the test.
        NetEnvironment::Instance().Reachability = [] { return eNetReachability::ViaLocalAreaNetwork; };
        server.Reply(R"({"code":1,"msg":"","data":{"id":1}})");
        // The server keeps its requests from one case to the next, so each case counts from here.
        size_t before = server.Requests().size();
        MsgNetHttp::Create(50100)->Send(sender);
        ASSERT_TRUE(RunUntilIdle()) << c.what;
        auto seen = server.Requests();
        ASSERT_EQ(seen.size(), before + 1) << c.what;
        EXPECT_EQ(seen.back().Param("chl"), c.chl) << c.what;
        EXPECT_EQ(seen.back().Param("novelid"), c.novelid) << c.what;
        EXPECT_NE(seen.back().Header("User-Agent").find("/" + c.chl + "/"), std::string::npos) << c.what;
    }
    saved.Apply();
    AesEncryptUtil::SetPayloadKey(kPayloadKey);
}

// Before the configuration is loaded, the user id is sent as 0 and the line id empty, though the
// token still goes out. Once loaded, a missing user gives 0, and the line id is 0, the DLC id in a
// DLC, or the value set on the request.
TEST_F(HttpReqTest, UserAndLineIdFollowTheConfiguration)
{
    struct Case {
        bool loaded;
        std::optional<int64_t> user;
        bool dlc;
        std::optional<int> setLine;
        const char* uid;
        const char* token;
        const char* lineid;
    };
    auto& env = NetEnvironment::Instance();
    for (const auto& c : std::vector<Case> {
             { false, 42, false, {}, "0", "tok", "" },
             { true, std::nullopt, false, {}, "0", "", "0" },
             { true, 42, false, {}, "42", "tok", "0" },
             { true, 42, true, {}, "42", "tok", "9" },
             { true, 42, false, 5, "42", "tok", "5" },
         }) {
        env.IsConfigLoaded = [c] { return c.loaded; };
        env.UserId = [c] { return c.user; };
        env.UserToken = [c] { return std::string(c.user ? "tok" : ""); };
        env.IsDlc = [c] { return c.dlc; };
        env.DlcId = [] { return 9; };
        size_t before = server.Count();
        auto msg = MsgNetHttp::Create(50100);
        if (c.setLine)
            msg->SetCommonLineID(*c.setLine);
        msg->Send(sender);
        ASSERT_TRUE(RunUntilIdle());
        ASSERT_EQ(server.Count(), before + 1);
        auto r = server.Requests().back();
        EXPECT_EQ(r.Param("uid"), c.uid) << c.loaded;
        EXPECT_EQ(r.Param("token"), c.token) << c.loaded;
        EXPECT_EQ(r.Param("lineid"), c.lineid) << c.loaded << c.dlc;
        // Looks at the raw query because the lineid key must stay in its place even when empty, as
        // in "&lineid=&ot=1"; reading the parameter alone would not show a dropped key.
        EXPECT_NE(r.Query().find(std::string("&lineid=") + c.lineid + "&ot=1"), std::string::npos);
    }
}

// The retry count is the total number of attempts, not the extra ones: 3 means three requests, and
// with auto retry off the same 3 means one. However many attempts are made, the caller hears of
// the failure once.
TEST_F(HttpReqTest, RetriesWithAFreshSignatureThenReportsOnce)
{
    server.Reply("busy", 503);
    struct Case {
        bool autoRetry;
        int retryCount;
        int attempts;
    };
    for (const auto& c : std::vector<Case> { { true, 3, 3 }, { false, 3, 1 }, { true, 5, 5 } }) {
        events.clear();
        sender->backs.clear();
        log.Clear();
        size_t before = server.Count();
        // Every attempt reads the clock once, so each one sees a later time.
        NetEnvironment::Instance().NowMilliseconds = [this] { return now += 1000; };
        auto msg = Recorded(60111, 6006);
        msg->SetAutoRetry(c.autoRetry).SetRetryCount(static_cast<uint8_t>(c.retryCount));
        msg->Send(sender, true);
        ASSERT_TRUE(RunUntilIdle());

        auto seen = server.Requests();
        ASSERT_EQ(seen.size() - before, static_cast<size_t>(c.attempts));
        // Sets drop duplicates, so a size equal to the attempts proves that each one had its own
        // time and signature. Resending the first query unchanged would leave a size of 1.
        std::set<std::string> times, signs;
        for (size_t i = before; i < seen.size(); ++i) {
            times.insert(seen[i].Param("time"));
            signs.insert(seen[i].Header("C-Sign"));
        }
        EXPECT_EQ(times.size(), static_cast<size_t>(c.attempts));
        EXPECT_EQ(signs.size(), static_cast<size_t>(c.attempts));
        EXPECT_EQ(msg->CurTryCount, c.attempts);
        // On a failed request the result callback runs before the fail callback, the reverse of
        // the order for an unreadable answer.
        EXPECT_EQ(events, (std::vector<std::string> { "result", "fail 网络异常，请稍后重试哦~|0|error" }));
        ASSERT_EQ(sender->backs.size(), 1u);
        // Listeners get a readable answer even though the server's body was "busy": code 0 with
        // the network text, so they can handle it like a refusal.
        auto back = sender->backs[0].msg->TryChangeToMsgNetBack<Probe>();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->code, 0);
        EXPECT_EQ(back->msg, "网络异常，请稍后重试哦~");
        EXPECT_FALSE(back->isSuccess());
        // The back message holds the very request that was sent, which lets a listener find out
        // what it answers.
        EXPECT_EQ(sender->backs[0].msg->OriginMsg, msg);
        EXPECT_EQ(sender->mUILoading, nullptr);
        EXPECT_EQ(log.Count("网络请求错误"), 1);
        // The first flag tells a time-out and the second an HTTP error; the time-out tests expect
        // them the other way round.
        EXPECT_TRUE(log.Contains(engine::eLogLevel::Error,
            "网络请求错误" + std::to_string(c.attempts) + "次:False，http请求异常:True，异常信息网络异常，请稍后重试哦~，cmd内容:60111，业务参数:"));
    }
}

// Brackets the five-second limit: nothing may be reported after 4.5 seconds, and the failure must
// come within the next 2.
TEST_F(HttpReqTest, TimesOutAfterFiveSeconds)
{
    server.On([this](const httplib::Request&, httplib::Response& res) {
        server.Hold(60);
        res.set_content("{}", "application/json");
    });
    auto msg = Recorded(50100);
    msg->Send(sender);
    // Waits until the request has reached the server, so the connection time does not blur the
    // measured span.
    ASSERT_TRUE(RunUntilDone([this] { return server.Count() == 1; }));
    RunFor(4.5);
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(RunUntilIdle(2));
    EXPECT_EQ(events, (std::vector<std::string> { "result", "fail 网络异常，请稍后重试哦~|0|error" }));
    EXPECT_TRUE(log.Contains("网络请求错误1次:True，http请求异常:False"));
}

// The limit covers the whole answer. Headers and 13 bytes of the body do arrive, but they neither
// complete the request nor hand half a JSON text to the reader.
TEST_F(HttpReqTest, ABodyThatStopsHalfwayTimesOut)
{
    server.On([this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink& sink) {
            sink.write(R"({"code":1,"da)", 13);
            server.Hold(60);
            sink.done();
            return true;
        });
    });
    Recorded(50100)->Send(sender);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(events, (std::vector<std::string> { "result", "fail 网络异常，请稍后重试哦~|0|error" }));
    EXPECT_TRUE(log.Contains("网络请求错误1次:True，http请求异常:False"));
}

// Fixes the order on arrival: the sender gets its back message while the loading view is still up,
// then the view is hidden, then ActionBack runs with the raw text.
TEST_F(HttpReqTest, BackMessageComesBeforeLoadingHideBeforeActionBack)
{
    server.Reply(R"({"code":1,"msg":"","data":{"id":3}})");
    // The sender writes into the same list as ActionBack, so one comparison covers the order of
    // both.
    sender->events = &events;
    auto msg = MsgNetHttp::Create(50101, 6006);
    msg->ActionBack = [this](const std::string& text) {
        events.push_back(std::string("action ") + (sender->mUILoading ? "loading" : "hidden") + " " + text);
    };
    msg->Send(sender, true);
    // Checked before a frame has run: the loading view appears within Send itself.
    EXPECT_NE(sender->mUILoading, nullptr);
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(sender->backs.size(), 1u);
    EXPECT_TRUE(sender->backs[0].loadingShown);
    EXPECT_EQ(sender->backs[0].json, R"({"code":1,"msg":"","data":{"id":3}})");
    EXPECT_EQ(events, (std::vector<std::string> { "back 6006", R"(action hidden {"code":1,"msg":"","data":{"id":3}})" }));
    auto env = sender->backs[0].msg->TryChangeToMsgNetBack<Probe>();
    ASSERT_TRUE(env);
    EXPECT_TRUE(env->isAllSuccess());
    EXPECT_EQ(env->getSingleData()->id, 3);
}

// Runs answers through the three callbacks. Success needs code 1, and with allSuccess also data.
// Success and unreadable answers call result last, while refusals and HTTP errors call it first.
TEST_F(HttpReqTest, TypedCallbacksFollowTheAnswer)
{
    struct Case {
        const char* body;
        int status;
        bool allSuccess;
        std::vector<std::string> expected;
    };
    const std::string readerError = "fail JSON: ";
    // Some less obvious rows: code "1" as a string is accepted and unknown keys are skipped. With
    // code 1 and no data, allSuccess gives a failure that still carries code 1, while without it
    // null data is a success. An empty body and the text null count as a refusal with code 0, not
    // as a reading error.
    for (const auto& c : std::vector<Case> {
             { R"({"code":1,"msg":"ok","data":{"id":5,"a":2},"cmd":50100,"time":12})", 200, true, { "suc 5", "result" } },
             { R"({"code":1,"msg":"ok","data":{"id":5,"zz":[1,{}]}})", 200, true, { "suc 5", "result" } },
             { R"({"code":"1","data":{"id":6}})", 200, true, { "suc 6", "result" } },
             { R"({"code":0,"msg":"余额不足"})", 200, true, { "result", "fail 余额不足|0|answer" } },
             { R"({"code":7,"msg":"x","data":{"id":1}})", 200, false, { "result", "fail x|7|answer" } },
             { R"({"code":1,"msg":""})", 200, true, { "result", "fail |1|answer" } },
             { R"({"code":1,"msg":"","data":null})", 200, false, { "suc -1", "result" } },
             { "null", 200, true, { "result", "fail |0|answer" } },
             { "", 200, true, { "result", "fail |0|answer" } },
             { "<html>502 Bad Gateway</html>", 200, true, { "fail*", "result" } },
             { R"({"code":1,"data":{"id":5})", 200, true, { "fail*", "result" } },
             { "[1,2,3]", 200, true, { "fail*", "result" } },
             { R"({"code":1,"data":"str"})", 200, true, { "fail*", "result" } },
             { R"({"code":"yes","data":{}})", 200, true, { "fail*", "result" } },
             { R"({"code":1,"msg":5,"data":{}})", 200, true, { "fail*", "result" } },
             { "{}", 500, true, { "result", "fail 网络异常，请稍后重试哦~|0|error" } },
         }) {
        server.Reply(c.body, c.status);
        events.clear();
        log.Clear();
        Recorded(50100, 0, c.allSuccess)->Send(sender);
        ASSERT_TRUE(RunUntilIdle()) << c.body;
        ASSERT_EQ(events.size(), c.expected.size()) << c.body;
        for (size_t i = 0; i < events.size(); ++i) {
            // A marker and not an expected text: the reader's own wording varies with the body, so
            // only the start and end of the entry are compared.
            if (c.expected[i] == "fail*") {
                EXPECT_TRUE(events[i].starts_with(readerError) && events[i].ends_with("|0|answer")) << c.body << " → " << events[i];
                EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "网络返回json序列化失败:JSON: ")) << c.body;
            } else {
                EXPECT_EQ(events[i], c.expected[i]) << c.body;
            }
        }
    }
}

// A listener is still told when the body cannot be read, but the conversion then yields nothing,
// so a listener has to test the result before using it.
TEST_F(HttpReqTest, BackListenersGetNoneForUnreadableAnswers)
{
    server.Reply("garbage{");
    auto msg = MsgNetHttp::Create(10003, 6003);
    // Goes through the component's SendMsg instead of the request's Send; the answer must come
    // back the same way.
    sender->SendMsg(std::static_pointer_cast<MsgBase>(msg));
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(sender->backs.size(), 1u);
    EXPECT_FALSE(sender->backs[0].msg->TryChangeToMsgNetBack<Probe>());
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Warning, "JSON"));

    // Carries an id the sender listens for but is not a network back message. The type decides,
    // not the id, and this case is logged as an error where an unreadable body gives a warning.
    MsgBase notABack(6003);
    EXPECT_FALSE(notABack.TryChangeToMsgNetBack<Probe>());
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "转换成网络回调消息出错"));
}

// Being offline stops the request before it reaches the bus. The reader sees a toast, but no
// callback runs, so a caller cannot count on the fail callback here.
TEST_F(HttpReqTest, NoNetworkShowsTheToastAndSendsNothing)
{
    NetEnvironment::Instance().Reachability = [] { return eNetReachability::NotReachable; };
    // Created before the send so that it sees the messages the send causes.
    testkit::BusWatcher watcher;
    auto msg = Recorded(50100);
    msg->Send(sender, true);
    RunFrames(3);
    EXPECT_EQ(server.Count(), 0u);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(sender->mUILoading, nullptr);
    EXPECT_EQ(watcher.Count(ChannelUI::UIShowToast), 1);
    EXPECT_EQ(watcher.Count(ChannelNet::Cmd), 0);
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "当前没有联网"));
}

// The last kind seen is remembered between calls, and between tests too, which is why the test
// starts by forcing the unreachable state.
TEST_F(HttpReqTest, NetworkTestLogsTheKindWhenItChangesNotPerRequest)
{
    struct Case {
        eNetReachability reach;
        const char* line; // logged once on the change, then not again
    };
    // Whatever an earlier test left, the first kind below is a change.
    NetEnvironment::Instance().Reachability = [] { return eNetReachability::NotReachable; };
    EXPECT_FALSE(NetIsReachable());
    // Mobile comes twice, with WiFi between, to show that the line follows each change and is not
    // limited to once per kind.
    for (auto [reach, line] : std::initializer_list<Case> {
             { eNetReachability::ViaCarrierDataNetwork, "当前使用的是移动网络" },
             { eNetReachability::ViaLocalAreaNetwork, "当前使用的是：WiFi" },
             { eNetReachability::ViaCarrierDataNetwork, "当前使用的是移动网络" },
         }) {
        NetEnvironment::Instance().Reachability = [reach] { return reach; };
        log.Clear();
        for (int request = 0; request < 3; ++request)
            EXPECT_TRUE(NetIsReachable());
        EXPECT_EQ(log.Count(line), 1) << line;
    }
    // Losing the network and getting it back logs the kind again.
    NetEnvironment::Instance().Reachability = [] { return eNetReachability::NotReachable; };
    EXPECT_FALSE(NetIsReachable());
    NetEnvironment::Instance().Reachability = [] { return eNetReachability::ViaCarrierDataNetwork; };
    log.Clear();
    EXPECT_TRUE(NetIsReachable());
    EXPECT_EQ(log.Count("当前使用的是移动网络"), 1);
}

// A null sender is refused with a logged error; like being offline, it leaves the callbacks
// silent.
TEST_F(HttpReqTest, WithoutASenderNothingIsSent)
{
    auto msg = Recorded(50100);
    msg->Send(nullptr, true);
    RunFrames(3);
    EXPECT_EQ(server.Count(), 0u);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "发送请求消息失败,不存在父对象"));
}

// The failure log lists the business parameters, but the values of pwd and openid are replaced
// while their keys stay. Each entry is value, colon, key and a line break.
TEST_F(HttpReqTest, FailureLogHidesSecrets)
{
    server.Reply("", 500);
    auto msg = MsgNetHttp::Create(10003);
    msg->AddBusinfo("username", "reader").AddBusinfo("pwd", "RSA-CIPHER").AddBusinfo("openid", "platform-token").AddBusinfo("debug", 0);
    msg->Send(sender);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(log.Contains("，业务参数:reader:username\r\n<hidden>:pwd\r\n<hidden>:openid\r\n0:debug\r\n"));
    // Searches the whole log, so a value printed by some other line would be caught as well.
    EXPECT_FALSE(log.Contains("RSA-CIPHER"));
    EXPECT_FALSE(log.Contains("platform-token"));
}

// Callbacks belong to the request and outlive its sender: they still run after the node is
// destroyed, and the request then reports a null sender instead of a dangling one.
TEST_F(HttpReqTest, SenderDestroyedInFlightIsLeftAlone)
{
    server.On([this](const httplib::Request&, httplib::Response& res) {
        // Delays the answer so that it arrives after the sender has been destroyed.
        server.Hold(0.2);
        res.set_content(R"({"code":1,"data":{"id":1}})", "application/json");
    });
    auto msg = Recorded(50100);
    msg->Send(sender, true);
    engine::Node::Destroy(senderNode);
    RunFrames(1);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(events, (std::vector<std::string> { "suc 1", "result" }));
    EXPECT_EQ(msg->Sender(), nullptr);
}

// Without a name the record goes under "data"; the second call names its own field. Both may be
// mixed with plain parameters, which keep their place in the body.
TEST_F(HttpReqTest, EncryptedRecordTravelsAsCompactJson)
{
    Probe p { 4, -2, "线索 \"1\"" };
    auto msg = MsgNetHttp::Create(60111);
    msg->AddEncrypData(p).AddEncrypData(p, "storeinfo").AddBusinfo("tail", 1);
    msg->Send(sender);
    ASSERT_TRUE(RunUntilIdle());
    auto r = server.Requests().at(0);
    EXPECT_TRUE(r.body.starts_with("data="));
    EXPECT_NE(r.body.find("&storeinfo="), std::string::npos);
    EXPECT_TRUE(r.body.ends_with("&tail=1"));
    // The parameter is already unescaped here, so it can be decrypted directly with the payload
    // key set by the fixture.
    auto plain = AesEncryptUtil::Decrypt(r.Param("data"));
    ASSERT_TRUE(plain) << plain.Error();
    // No spaces between tokens, quotes escaped, and Chinese text left as it is.
    EXPECT_EQ(plain.Value(), R"({"id":4,"a":-2,"b":"线索 \"1\""})");
}

// The server echoes each request's n as the id. Twelve different ids therefore show that each
// callback got the answer to its own request; mixed-up answers would repeat an id and shrink the
// set.
TEST_F(HttpReqTest, ManyRequestsInFlightAllComplete)
{
    server.On([](const httplib::Request& req, httplib::Response& res) {
        res.set_content(R"({"code":1,"data":{"id":)" + req.get_param_value("n") + "}}", "application/json");
    });
    std::set<int> got;
    for (int i = 0; i < 12; ++i) {
        auto msg = MsgNetHttp::Create(50100);
        msg->AddBusinfo("n", i).SetActionSuc<Probe>([&got](ResponseInfo<Probe>& r) { got.insert(r.data->id); }, true);
        msg->Send(sender);
    }
    // No frame has run yet, so requests count as running from the moment they are sent.
    EXPECT_EQ(httpReq->Running(), 12);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(got.size(), 12u);
}

// Both stack objects are gone before the answers arrive, so the executor has to work on a copy
// that includes the callbacks. One goes through Send and the other through SendMsg by reference.
TEST_F(HttpReqTest, ARequestBuiltOnTheStackTravelsAsAWorkingCopy)
{
    server.Reply(R"({"code":1,"data":{"id":9}})");
    {
        MsgNetHttp onStack(50100);
        onStack.SetActionSuc<Probe>([this](ResponseInfo<Probe>& r) { events.push_back("suc " + std::to_string(r.data->id)); }, true);
        onStack.SetActionResult([this] { events.push_back("result"); });
        onStack.Send(sender);
        MsgNetHttp direct(50100);
        direct.SetActionSuc<Probe>([this](ResponseInfo<Probe>& r) { events.push_back("direct " + std::to_string(r.data->id)); }, true);
        sender->SendMsg(direct);
    }
    ASSERT_TRUE(RunUntilIdle());
    // The two requests may finish in either order, so the entries are sorted before comparing.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string> { "direct 9", "result", "suc 9" }));
}

// Needs no server. The failure text has code 0 and null data, so it can never pass for a success.
// Code 1 alone satisfies isSuccess, while isAllSuccess also wants data.
TEST(ResponseInfoTest, FailJsonAndSuccessRules)
{
    EXPECT_EQ(ResponseInfo<Probe>::GetFailJson("断网"), R"({"code":0,"msg":"断网","data":null,"cmd":0,"time":0})");
    auto ok = ResponseInfo<Probe>::Read(R"({"code":1,"msg":""})");
    // A read can succeed and still hold no object, so both are checked before the value is used.
    ASSERT_TRUE(ok);
    ASSERT_TRUE(ok.Value());
    EXPECT_TRUE(ok.Value()->isSuccess());
    EXPECT_FALSE(ok.Value()->isAllSuccess());
    EXPECT_FALSE(ok.Value()->getSingleData());
    auto list = ResponseInfo<std::vector<int>>::Read(R"({"code":1,"data":[3,4]})");
    ASSERT_TRUE(list && list.Value());
    EXPECT_EQ(*list.Value()->getSingleData(), (std::vector<int> { 3, 4 }));
    // An object where a list is expected is a reading error, not an empty list.
    EXPECT_FALSE(ResponseInfo<std::vector<int>>::Read(R"({"code":1,"data":{"a":1}})"));
}

} // namespace
