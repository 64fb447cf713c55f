#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/AccountStore.h"
#include "server/AnalyticsStore.h"
#include "server/ContentPackages.h"
#include "server/GuardStore.h"
#include "server/ApiReply.h"
#include "server/ReaderState.h"
#include "server/RateLimiter.h"
#include "server/RefusalLog.h"
#include "server/RequestGuard.h"
#include "server/RsaPrivateKey.h"
#include "server/ServerRecords.h"
#include "server/ServerSettings.h"
#include "server/StateStore.h"
#include "server/StoryBook.h"

namespace server {

// Answers the commands of the client's catalogue. Transport-free: it takes the
// raw query, the C-Sign header and the form body, and returns the envelope.
class GameService {
public:
    GameService(const ServerSettings& settings, std::shared_ptr<const StoryBook> story, Database& db,
        RsaPrivateKey rsa);

    struct Answer {
        int cmd = 0;
        ApiReply reply;
        std::string Text(long long timeSeconds) const { return reply.Envelope(cmd, timeSeconds); }
    };
    // `client` is the reader's address (for login throttling); see RequestGuard::ClientAddress.
    Answer Handle(std::string_view rawQuery, std::string_view sign, std::string_view body, int64_t nowMs,
        std::string_view client = {});

    AccountStore& Accounts() { return mAccounts; }
    // Puts a reader who has not read yet at a line of the story: a writer's
    // test account that starts deep in the story. The line must be in the chapter.
    engine::Status PlaceReader(int uid, int lineid, int chapterid, int conid, int64_t nowMs);
    // The content packages offered in the version check.
    ContentPackages& Packages() { return mPackages; }

    // One command's parameters, checked against its declaration.
    class Params {
    public:
        int Int(const std::string& name) const;
        const std::string& Text(const std::string& name) const;
        std::vector<int> IntList(const std::string& name) const;
        bool Has(const std::string& name) const { return mValues.count(name) > 0; }
        std::map<std::string, std::string> mValues;
    };

private:
    struct Context {
        const ApiQuery& query;
        Params params;
        int uid = 0;
        int lineid = 0;
        int64_t nowMs = 0;
        std::string client;
    };
    using Handler = ApiReply (GameService::*)(Context&);
    enum class eParam { Int, Text, IntList, Data };
    struct ParamRule {
        const char* name;
        eParam kind;
        bool required = true;
    };
    struct CommandRule {
        Handler handler;
        bool needsLogin;
        std::vector<ParamRule> params;
    };
    void Register();
    ApiReply CheckParams(const CommandRule& rule, std::string_view body, Params& out) const;
    template <class T>
    engine::Result<T> Decrypt(const Context& ctx, const char* name) const;

    // State helpers.
    ReaderState FreshState() const;
    ReaderState LoadState(int uid, int lineid) const;
    void SaveState(const Context& ctx, const ReaderState& state);
    void EnterChapter(const Context& ctx, ReaderState& state, int chapterid, int conid);
    JChapterinfo ChapterFor(const ReaderState& state, int chapterid) const;
    JChapterinfo RootOf(const JChapterinfo& chapter) const;
    JStoreinfo StoreOf(const ReaderState& state) const;
    JStartReadAnswer StartAnswer(const ReaderState& state, int chapterid, int conid, bool withStore) const;
    bool Holds(const RuleCondition& when, const ReaderState& state, int chapterid) const;
    std::vector<JSkuInfo> ApplyEffects(ReaderState& state, const std::vector<RuleEffect>& effects, bool apply, int& deathChapter) const;
    int AttrValue(const ReaderState& state, int skuid) const;
    std::string RoleName(const ReaderState& state, int roleid) const;
    JConInfo PreviewNode(int chapterid, int conid, const std::string& cont, int bgid, int skyid) const;
    JStoreinfo SlotRecord(int uid, const SlotRow& row) const;
    int SlotCount(int uid);
    JPayInfo Gate(const std::string& rule, bool earned) const;
    static std::string TimeText(int64_t seconds);

    // Commands, by area (one .cpp per area).
    ApiReply VersionCheck(Context&);
    ApiReply ErrorReport(Context&);
    ApiReply AccountLogin(Context&);
    ApiReply PlatformLogin(Context&);
    ApiReply DeleteAccount(Context&);
    ApiReply NovelInfo(Context&);
    ApiReply UnreadCounts(Context&);
    ApiReply DiaryList(Context&);
    ApiReply AttrInfo(Context&);
    ApiReply RoleMap(Context&);
    ApiReply ReadData(Context&);

    ApiReply StartRead(Context&);
    ApiReply NextChapter(Context&);
    ApiReply CheckBranch(Context&);
    ApiReply RereadChapter(Context&);
    ApiReply Revive(Context&);

    ApiReply RetryOptions(Context&);
    ApiReply CommitOption(Context&);
    ApiReply AttrCheck(Context&);
    ApiReply SetRoleName(Context&);
    ApiReply ReplaceRoleName(Context&);
    ApiReply UnlockRoles(Context&);
    ApiReply UnlockRoleDesc(Context&);

    ApiReply CollectClue(Context&);
    ApiReply ClueList(Context&);
    ApiReply Analysis(Context&);
    ApiReply CheckReasoning(Context&);
    ApiReply NoteList(Context&);
    ApiReply ReasonTip(Context&);
    ApiReply AskTip(Context&);

    ApiReply StoreList(Context&);
    ApiReply SaveStore(Context&);
    ApiReply ReadStore(Context&);
    ApiReply SyncProgress(Context&);
    ApiReply UnlockStore(Context&);
    ApiReply SureShare(Context&);
    ApiReply CollectAnalytics(Context&);

    Answer Serve(std::string_view rawQuery, std::string_view sign, std::string_view body, int64_t nowMs, std::string_view client);

    const ServerSettings& mSettings;
    Database& mDb;
    std::shared_ptr<const StoryBook> mStory;
    AccountStore mAccounts;
    mutable StateStore mStates;
    AnalyticsStore mAnalytics;
    RsaPrivateKey mRsa;
    RequestGuard mGuard;
    GuardStore mGuardStore;
    ContentPackages mPackages;
    std::map<int, CommandRule> mCommands;
    // Requests of one reader run one at a time, so a read-modify-write of the
    // reader's state never interleaves; different readers run in parallel.
    // Across servers sharing a database, the database's reader lock does the same.
    std::array<std::mutex, 64> mReaderLocks;
    // Error reports need no login: bounded per address and per device.
    RateLimiter mReportsByAddress;
    RateLimiter mReportsByDevice;
    RefusalLog mRefusals { "refused requests" };
    RefusalLog mReportRefusals { "error reports refused over the rate limit" };
};

} // namespace server
