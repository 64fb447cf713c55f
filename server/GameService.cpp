/*
 * Answers the game client's commands. Handle turns a lost database into a "busy" reply; Serve
 * checks size, signature, command, login and parameters and calls the handler that Register listed
 * in mCommands. Commands with a login run under a reader lock and in one transaction, which also
 * records the spent signature. The second half holds helpers for loading a ReaderState, changing
 * it and turning it into answer records; changes stay in memory until SaveState writes them.
 */
#include "server/GameService.h"

#include <algorithm>
#include <ctime>

#include "engine/core/Log.h"
#include "net/payload/AesEncryptUtil.h"

namespace server {

GameService::GameService(const ServerSettings& settings, std::shared_ptr<const StoryBook> story, Database& db,
    RsaPrivateKey rsa)
    : mSettings(settings)
    , mDb(db)
    , mStory(std::move(story))
    , mAccounts(db)
    , mStates(db)
    , mAnalytics(db)
    , mRsa(std::move(rsa))
    , mGuard(settings.appkey, settings.signwindowseconds)
    , mGuardStore(db)
    , mPackages(settings.resourcedir.empty() ? std::string() : settings.resourcedir + "/packages",
          settings.publicurl + settings.resourcepath + "/packages")
    , mReportsByAddress(settings.reportsperminute, 60000)
    , mReportsByDevice(settings.reportsperminute, 60000)
{
    Register();
}

// Each row gives a command number its handler, whether it needs a login, and the parameters it may
// carry. The login flag decides more than access: with it, Serve runs the handler under the
// reader's lock and in a transaction. CheckParams refuses a name that is not listed, so a new
// client parameter has to be declared here before clients send it.
void GameService::Register()
{
    using P = eParam;
    auto in = [](const char* n) { return ParamRule { n, P::Int }; };
    auto text = [](const char* n) { return ParamRule { n, P::Text }; };
    auto data = [](const char* n) { return ParamRule { n, P::Data }; };
    // The last value is `required`: with false, a missing parameter passes CheckParams and reads
    // as empty text.
    auto optional = [](const char* n) { return ParamRule { n, P::Text, false }; };
    mCommands = {
        { 1000, { &GameService::VersionCheck, false, { in("resversion"), in("datversion") } } },
        { 1301, { &GameService::ErrorReport, false, { text("errordata") } } },
        { 10003, { &GameService::AccountLogin, false, { text("username"), text("pwd"), in("debug") } } },
        { 10010, { &GameService::PlatformLogin, false,
                     { optional("type"), optional("openid"), optional("userid"), optional("timestamp"),
                         optional("username"), optional("nickname"), optional("sdk") } } },
        { 10020, { &GameService::DeleteAccount, true, {} } },
        { 50010, { &GameService::UnreadCounts, true, {} } },
        { 50100, { &GameService::NovelInfo, true, {} } },
        { 50101, { &GameService::StartRead, true, { in("replay") } } },
        { 50190, { &GameService::DiaryList, true, {} } },
        { 50203, { &GameService::AttrInfo, true, {} } },
        { 50205, { &GameService::NextChapter, true, { data("data") } } },
        { 50250, { &GameService::StoreList, true, {} } },
        { 50251, { &GameService::SaveStore, true, { data("storeinfo") } } },
        { 50252, { &GameService::ReadStore, true, { in("storeid") } } },
        { 50253, { &GameService::SyncProgress, true, { in("cfirst"), data("storeinfo") } } },
        { 50254, { &GameService::RereadChapter, true, { in("chapterid") } } },
        { 50260, { &GameService::RetryOptions, true, { in("rootchapterid"), in("chapterid"), in("conid") } } },
        { 50261, { &GameService::CommitOption, true,
                     { in("rootchapterid"), in("chapterid"), in("conid"), { "opid", P::IntList }, in("conindex"),
                         in("branchid") } } },
        { 50262, { &GameService::CheckBranch, true, { in("chapterid"), in("conid") } } },
        { 50264, { &GameService::AttrCheck, true, { in("chapterid"), in("conid") } } },
        { 50265, { &GameService::SetRoleName, true, { in("chapterid"), in("conid"), text("name"), in("roleid") } } },
        { 50271, { &GameService::CheckReasoning, true, { in("chapterid"), in("conid") } } },
        { 50301, { &GameService::RoleMap, true, {} } },
        { 50312, { &GameService::ReplaceRoleName, true,
                     { in("chapterid"), in("type"), in("rootchapterid"), in("branchid"), in("roleid"), in("conid") } } },
        { 50314, { &GameService::UnlockRoles, true,
                     { { "roleid", P::IntList }, in("conid"), in("rootchapterid"), in("chapterid"), in("branchid"),
                         in("conindex") } } },
        { 50315, { &GameService::UnlockRoleDesc, true, { in("roleid"), in("conid") } } },
        { 50500, { &GameService::CollectClue, true, { in("chapterid"), in("clueid"), in("roleid"), in("conid") } } },
        { 50501, { &GameService::Analysis, true, { text("clueids"), in("chapterid"), in("conid") } } },
        { 50510, { &GameService::ClueList, true, { in("chapterid"), in("conid") } } },
        { 50511, { &GameService::NoteList, true, { in("page"), in("pagesize") } } },
        { 50525, { &GameService::ReadData, true, {} } },
        { 60110, { &GameService::Revive, true, { data("data") } } },
        { 60111, { &GameService::SureShare, true, { data("data") } } },
        { 60112, { &GameService::UnlockStore, true, { data("data") } } },
        { 60120, { &GameService::ReasonTip, true, { data("data"), in("chapterid"), in("conid"), in("actype") } } },
        { 60900, { &GameService::CollectAnalytics, true, { text("batch"), text("events") } } },
        { 60121, { &GameService::AskTip, true,
                     { data("data"), in("chapterid"), in("conid"), in("branchid"), in("actype") } } },
    };
}

GameService::Answer GameService::Handle(std::string_view rawQuery, std::string_view sign, std::string_view body, int64_t nowMs,
    std::string_view client)
{
    try {
        return Serve(rawQuery, sign, body, nowMs, client);
    } catch (const DatabaseUnavailable& e) {
        // Whatever the request had begun was rolled back with its transaction.
        engine::Log::Warning(std::string("database unavailable: ") + e.what());
        // The Answer that Serve was filling is lost with the exception, so the command number is
        // read from the query again. Exceptions of other types go on to the caller.
        Answer answer;
        answer.cmd = RequestGuard::PeekCmd(rawQuery);
        answer.reply = ApiReply::Fail(eApiCode::SERVER_BUSY, "服务器繁忙，请稍后再试");
        return answer;
    }
}

// A request passes size, signature, command and login in that order before its parameters are
// looked at. With a login, the signature is spent before the parameters are checked; without one,
// the handler is called right after that check, with no lock or transaction around it.
GameService::Answer GameService::Serve(std::string_view rawQuery, std::string_view sign, std::string_view body, int64_t nowMs,
    std::string_view client)
{
    Answer answer;
    // A flood of bad requests must not fill the log: the first of a minute is a line, the rest a count.
    auto refused = [&](const ApiReply& reply, int uid) {
        mRefusals.Note("cmd " + std::to_string(answer.cmd) + " uid " + std::to_string(uid) + " from " + (client.empty() ? std::string("?") : std::string(client))
            + ": " + std::to_string(reply.code) + " " + reply.msg);
        answer.reply = reply;
        return answer;
    };
    // Every answer echoes the command, refusals included.
    answer.cmd = RequestGuard::PeekCmd(rawQuery);
    if (static_cast<int64_t>(body.size()) > mSettings.maxbodybytes)
        return refused(ApiReply::Fail(eApiCode::TOO_LARGE, "请求内容过大"), 0);
    auto outcome = mGuard.Check(rawQuery, sign, nowMs);
    if (!outcome.query)
        return refused(outcome.refusal, 0);
    const ApiQuery& query = *outcome.query;
    answer.cmd = query.cmd;
    auto it = mCommands.find(query.cmd);
    if (it == mCommands.end())
        return refused(ApiReply::Fail(eApiCode::UNKNOWN_CMD, "未知的命令"), query.uid);
    const CommandRule& rule = it->second;
    // TokenBelongsTo refuses a uid of 0 or below, so a command with a login has a positive uid
    // from here on. That keeps it out of the branch for commands without one and makes the lock
    // index below valid.
    if (rule.needsLogin && !mAccounts.TokenBelongsTo(query.token, query.uid))
        return refused(ApiReply::Fail(eApiCode::NOT_LOGGED_IN, "登录已失效，请重新登录"), query.uid);
    // uid is 0 for a command without a login, whatever uid the query names, so its handler does
    // not find an unproven claim in ctx.uid.
    Context ctx { query, {}, rule.needsLogin ? query.uid : 0, query.lineid, nowMs, std::string(client) };
    if (ctx.uid <= 0) {
        // Commands without a login; the login itself remembers its signature
        // once the password matched.
        if (auto bad = CheckParams(rule, body, ctx.params); !bad.IsOk())
            return refused(bad, query.uid);
        answer.reply = (this->*rule.handler)(ctx);
        if (!answer.reply.IsOk())
            return refused(answer.reply, query.uid);
        return answer;
    }
    // Readers share a fixed set of locks: with N of them, uid and uid + N wait for each other,
    // which costs time but changes no result. Declared before `tx`, the lock is released after the
    // transaction has ended, so the reader's next request sees what this one did. LockReader does
    // the same between servers.
    std::unique_lock<std::mutex> readerLock(mReaderLocks[static_cast<size_t>(ctx.uid) % mReaderLocks.size()]);
    // The whole command is one transaction: the signature it spends, and every
    // row it changes, land together or not at all.
    auto tx = mDb.Begin();
    mDb.LockReader(tx.Connection(), ctx.uid);
    if (!mGuardStore.Remember(query.sign, mGuard.ForgetAfter(query), nowMs))
        return refused(ApiReply::Fail(eApiCode::REPLAYED, "重复的请求"), query.uid);
    // A signed request of the reader is spent even when its parameters are
    // refused: the same signature does not come back with another body.
    if (auto bad = CheckParams(rule, body, ctx.params); !bad.IsOk()) {
        // The throw reaches Handle, which answers "busy". The failed commit was rolled back, so
        // the signature is not spent either.
        if (!tx.Commit())
            throw DatabaseUnavailable("the request's transaction could not be committed");
        return refused(bad, query.uid);
    }
    // The commit below happens even when the handler answers Fail, so rows it wrote before
    // refusing are kept. To undo them, a handler needs a nested transaction of its own or has to
    // throw.
    answer.reply = (this->*rule.handler)(ctx);
    if (!tx.Commit())
        throw DatabaseUnavailable("the request's transaction could not be committed");
    if (!answer.reply.IsOk())
        return refused(answer.reply, query.uid);
    return answer;
}

// Checks the body against the command's list and copies the values into `out`; an unlisted name, a
// value of the wrong kind or a missing required one is refused. Values stay text and are parsed
// again when Params reads them. On a refusal `out` may be half filled, and Serve then does not
// call the handler.
ApiReply GameService::CheckParams(const CommandRule& rule, std::string_view body, Params& out) const
{
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!RequestGuard::SplitForm(body, pairs))
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "请求内容格式错误");
    for (auto& pair : pairs) {
        auto& name = pair.first; // not a binding: the lambda below captures it with every compiler
        auto& value = pair.second;
        auto declared = std::find_if(rule.params.begin(), rule.params.end(), [&](const ParamRule& p) { return name == p.name; });
        if (declared == rule.params.end())
            return ApiReply::Fail(eApiCode::BAD_PARAMS, "多余的参数: " + name);
        bool ok = true;
        switch (declared->kind) {
        case eParam::Int: ok = RequestGuard::ParseInt(value).has_value(); break;
        case eParam::IntList: {
            size_t start = 0;
            ok = !value.empty();
            // For "12,7" the pieces are "12" (start 0, end 2) and "7" (start 3, end 4), and start
            // 5 ends the loop. The <= lets the empty piece after a final comma reach ParseInt as
            // well.
            while (ok && start <= value.size()) {
                size_t end = std::min(value.find(',', start), value.size());
                ok = RequestGuard::ParseInt(std::string_view(value).substr(start, end - start)).has_value();
                start = end + 1;
            }
            break;
        }
        case eParam::Data: ok = !value.empty(); break;
        case eParam::Text: break;
        }
        if (!ok)
            return ApiReply::Fail(eApiCode::BAD_PARAMS, "参数格式错误: " + name);
        out.mValues[name] = value;
    }
    for (const auto& p : rule.params)
        if (p.required && !out.Has(p.name))
            return ApiReply::Fail(eApiCode::BAD_PARAMS, std::string("缺少参数: ") + p.name);
    return {};
}

// A result of 0 can mean a missing name as well as a sent 0. A declared Int that was sent has
// passed CheckParams and does parse.
int GameService::Params::Int(const std::string& name) const
{
    auto it = mValues.find(name);
    return it == mValues.end() ? 0 : RequestGuard::ParseInt(it->second).value_or(0);
}

const std::string& GameService::Params::Text(const std::string& name) const
{
    // Static, because the method returns a reference and this one must outlive the call.
    static const std::string empty;
    auto it = mValues.find(name);
    return it == mValues.end() ? empty : it->second;
}

// Splits the way CheckParams does, so the two must change together. A missing or empty value gives
// an empty list, not a single 0.
std::vector<int> GameService::Params::IntList(const std::string& name) const
{
    std::vector<int> out;
    const std::string& text = Text(name);
    size_t start = 0;
    while (!text.empty() && start <= text.size()) {
        size_t end = std::min(text.find(',', start), text.size());
        out.push_back(RequestGuard::ParseInt(std::string_view(text).substr(start, end - start)).value_or(0));
        start = end + 1;
    }
    return out;
}

// Decrypts the field with a key hashed from payloadkey, then reads the result as JSON into T. Both
// failures give the same message, which names the field but not the step.
template <class T>
engine::Result<T> GameService::Decrypt(const Context& ctx, const char* name) const
{
    auto plain = AesEncryptUtil::Decrypt(ctx.params.Text(name), AesEncryptUtil::GetHash(mSettings.payloadkey));
    if (!plain)
        return engine::Result<T>::Fail(std::string("加密数据无效: ") + name);
    auto record = engine::json::Parse<T>(plain.Value());
    if (!record)
        return engine::Result<T>::Fail(std::string("加密数据无效: ") + name);
    return record;
}

// The template's body is in this file, so callers in other source files link for the types listed
// here. A new payload type needs a line of its own.
template engine::Result<ReqNextChapter> GameService::Decrypt(const Context&, const char*) const;
template engine::Result<JReqStoreInfo> GameService::Decrypt(const Context&, const char*) const;
template engine::Result<ReqReviveInfo> GameService::Decrypt(const Context&, const char*) const;
template engine::Result<ReqSureShareInfo> GameService::Decrypt(const Context&, const char*) const;
template engine::Result<ReqUnlockStore> GameService::Decrypt(const Context&, const char*) const;
template engine::Result<ReqReasonTip> GameService::Decrypt(const Context&, const char*) const;
template engine::Result<ReqAskInfo> GameService::Decrypt(const Context&, const char*) const;

// ---- state helpers ----

ReaderState GameService::FreshState() const
{
    ReaderState s;
    // max(0, maxvalue) keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow. An initial 120 with maxvalue 100 starts at 100.
    for (const auto& a : mStory->Rules().attributes)
        s.attrs.push_back({ a.skuid, std::clamp(a.initial, 0, std::max(0, a.maxvalue)) });
    return s;
}

// A reader with nothing stored under this lineid gets a fresh state, which is not written here.
ReaderState GameService::LoadState(int uid, int lineid) const
{
    auto state = mStates.LoadState(uid, lineid);
    return state ? std::move(*state) : FreshState();
}

void GameService::SaveState(const Context& ctx, const ReaderState& state) { mStates.SaveState(ctx.uid, ctx.lineid, state); }

// Puts an account that has not started reading at a chosen place. The checks come before the first
// write, so a refusal changes nothing. It opens no transaction itself: for the clearing, the entry
// and the state to land together, the caller has to hold one.
engine::Status GameService::PlaceReader(int uid, int lineid, int chapterid, int conid, int64_t nowMs)
{
    if (!mStory->Line(lineid))
        return engine::Status::Fail("the story has no line " + std::to_string(lineid));
    if (!mStory->Chapter(chapterid) || !mStory->HasNode(chapterid, conid))
        return engine::Status::Fail("the story has no line " + std::to_string(conid) + " in chapter " + std::to_string(chapterid));
    if (auto state = mStates.LoadState(uid, lineid); state && state->started)
        return engine::Status::Fail("the account has read already; only a new account is placed");
    // EnterChapter uses the uid, lineid and time of the context and not its query, so an empty
    // query will do.
    static const ApiQuery kNoQuery;
    Context ctx { kNoQuery, {}, uid, lineid, nowMs, {} };
    ReaderState state = FreshState();
    // Cleared first, because EnterChapter stores a new entry that must remain.
    mStates.ClearEntries(uid, lineid);
    EnterChapter(ctx, state, chapterid, conid);
    mStates.SaveState(uid, lineid, state);
    return {};
}

// Moves the reader to a chapter and stores a snapshot of the state on entry. The snapshot comes
// last so that it holds the changes made here. The state itself is not saved: the caller does
// that, as PlaceReader shows.
void GameService::EnterChapter(const Context& ctx, ReaderState& state, int chapterid, int conid)
{
    state.started = 1;
    state.chapterid = chapterid;
    state.conid = conid;
    const JChapterinfo* chapter = mStory->Chapter(chapterid);
    state.branchid = chapter ? chapter->branchid : 0;
    // A chapter read again starts its questioning afresh.
    std::erase_if(state.answers, [&](const StateAnswer& a) { return a.chapterid == chapterid; });
    // A chapter with issession 1 is listed once, with the time of its first entry; entering it
    // again adds nothing.
    if (chapter && chapter->issession == 1
        && std::none_of(state.sections.begin(), state.sections.end(), [&](const StateSection& s) { return s.chapterid == chapterid; }))
        state.sections.push_back({ chapterid, TimeText(ctx.nowMs / 1000) });
    mStates.SaveEntry(ctx.uid, ctx.lineid, chapterid, state);
}

// The story is shared and constant, so the reader's completion flag goes into a copy. An unknown
// chapter gives a default record.
JChapterinfo GameService::ChapterFor(const ReaderState& state, int chapterid) const
{
    const JChapterinfo* c = mStory->Chapter(chapterid);
    if (!c)
        return {};
    JChapterinfo out = *c;
    out.iscomplete = std::count(state.completed.begin(), state.completed.end(), chapterid) ? 1 : 0;
    return out;
}

// When the story lacks the root chapter, the record still carries its id and the novel's.
JChapterinfo GameService::RootOf(const JChapterinfo& chapter) const
{
    if (const JChapterinfo* root = mStory->Chapter(chapter.rootchapterid))
        return *root;
    JChapterinfo out;
    out.chapterid = chapter.rootchapterid;
    out.novelid = chapter.novelid;
    return out;
}

JStoreinfo GameService::StoreOf(const ReaderState& state) const
{
    JStoreinfo s;
    s.novelid = mStory->Rules().novel.novelid;
    s.chapterid = state.chapterid;
    s.conid = state.conid;
    s.branchid = state.branchid;
    s.clues = static_cast<int>(state.clues.size());
    // Answers of other chapters are left out, so the record describes the chapter the reader is
    // in.
    for (const auto& a : state.answers)
        if (a.chapterid == state.chapterid)
            s.serieslist.push_back({ a.opid, a.conindex, a.answertype });
    s.renamerole = state.names;
    s.unlockrole = state.unlockedroles;
    return s;
}

// A conid of 0 or below is sent as 0. Without `withStore`, storeinfo keeps its defaults, as does
// type when the story has no rule for the chapter.
JStartReadAnswer GameService::StartAnswer(const ReaderState& state, int chapterid, int conid, bool withStore) const
{
    JStartReadAnswer r;
    r.chapterinfo = ChapterFor(state, chapterid);
    r.rootchapterinfo = RootOf(r.chapterinfo);
    r.showinfo.conid = conid > 0 ? conid : 0;
    r.openrolelist = state.revealed;
    if (withStore)
        r.storeinfo = StoreOf(state);
    if (const RuleChapter* rule = mStory->ChapterRule(chapterid))
        r.type = rule->type;
    return r;
}

// An attribute that the saved state does not list has the story's initial value; an unknown skuid
// counts as 0.
int GameService::AttrValue(const ReaderState& state, int skuid) const
{
    for (const auto& a : state.attrs)
        if (a.skuid == skuid)
            return a.value;
    const RuleAttribute* rule = mStory->Attribute(skuid);
    return rule ? rule->initial : 0;
}

// The conditions are joined by "and", and an empty list asks for nothing. An attribute's range
// includes both ends.
bool GameService::Holds(const RuleCondition& when, const ReaderState& state, int chapterid) const
{
    // The option must have been taken at that very conid; the same opid chosen elsewhere does not
    // count.
    auto chose = [&](const RuleChosen& c) {
        return std::any_of(state.choices.begin(), state.choices.end(), [&](const StateChoice& s) {
            return s.conid == c.conid && std::count(s.opids.begin(), s.opids.end(), c.opid);
        });
    };
    for (const auto& r : when.attr) {
        int v = AttrValue(state, r.skuid);
        if (v < r.min || v > r.max)
            return false;
    }
    if (!std::all_of(when.chose.begin(), when.chose.end(), chose) || std::any_of(when.notchose.begin(), when.notchose.end(), chose))
        return false;
    for (int b : when.branch) {
        bool entered = std::any_of(state.branches.begin(), state.branches.end(), [&](const StateBranch& s) { return s.branchid == b; })
            || std::any_of(state.choices.begin(), state.choices.end(), [&](const StateChoice& s) { return s.branchid == b; });
        if (!entered)
            return false;
    }
    for (int d : when.deduced)
        if (std::none_of(state.deductions.begin(), state.deductions.end(), [&](const StateDeduction& s) { return s.anaid == d; }))
            return false;
    // With answertypes 1, 1 and 0 in this chapter, right is 2 and wrong is 1: askright 2 holds,
    // askwrong 2 does not. A type other than 1 counts as wrong.
    int right = 0, wrong = 0;
    for (const auto& a : state.answers)
        if (a.chapterid == chapterid)
            (a.answertype == 1 ? right : wrong)++;
    return right >= when.askright && wrong >= when.askwrong;
}

// Looks in names, then revealed, then the story, so a name in the reader's state wins over the
// story's. An unknown role gives empty text.
std::string GameService::RoleName(const ReaderState& state, int roleid) const
{
    for (const auto& n : state.names)
        if (n.roleid == roleid)
            return n.rolename;
    for (const auto& n : state.revealed)
        if (n.roleid == roleid)
            return n.rolename;
    const JRoleInfo* role = mStory->Role(roleid);
    if (!role)
        return {};
    return role->rolename.empty() ? role->name : role->rolename;
}

// Turns effects into the records to show and, with `apply`, also into new values in `state`;
// without it the records carry the current values and the state stays untouched. Applied effects
// on one attribute build on each other, since each reads the value the last one left. Saving the
// state and acting on deathChapter are left to the caller.
std::vector<JSkuInfo> GameService::ApplyEffects(ReaderState& state, const std::vector<RuleEffect>& effects, bool apply, int& deathChapter) const
{
    std::vector<JSkuInfo> shown;
    for (const auto& e : effects) {
        const RuleAttribute* rule = mStory->Attribute(e.skuid);
        if (!rule)
            continue;
        int value = AttrValue(state, e.skuid);
        if (apply) {
            // op 1 takes away, other values add, within 0 and maxvalue. At 30, op 1 with num 50
            // gives 0, while the record still shows num 50.
            int next = std::clamp(e.op == 1 ? value - e.num : value + e.num, 0, std::max(0, rule->maxvalue));
            auto it = std::find_if(state.attrs.begin(), state.attrs.end(), [&](const StateAttr& a) { return a.skuid == e.skuid; });
            if (it == state.attrs.end())
                state.attrs.push_back({ e.skuid, next });
            else
                it->value = next;
            value = next;
            // The first attribute to fall to its death value decides; a deathChapter already above
            // 0 on entry is kept.
            if (rule->deathchapterid > 0 && value <= rule->deathat && deathChapter <= 0)
                deathChapter = rule->deathchapterid;
        }
        JSkuInfo s;
        s.roleid = rule->roleid;
        s.rolename = rule->roleid > 0 ? RoleName(state, rule->roleid) : std::string();
        s.skuname = rule->skuname;
        s.msg = e.msg;
        s.op = e.op == 1 ? 1 : 0;
        s.num = e.num;
        s.skuvalue = value;
        s.maxvalue = rule->maxvalue;
        // The test avoids a division by zero; 30 of 120 gives 0.25.
        s.skuper = rule->maxvalue > 0 ? float(value) / float(rule->maxvalue) : 0.f;
        s.skin = rule->skin;
        shown.push_back(std::move(s));
    }
    if (apply && !shown.empty())
        state.unreadsku += static_cast<int>(shown.size());
    return shown;
}

// An earned, "free" or empty rule leaves the record at its defaults. Otherwise "share" sets
// showshare and any other text sets showad, so an unknown rule is treated as an ad.
JPayInfo GameService::Gate(const std::string& rule, bool earned) const
{
    JPayInfo pay;
    if (earned || rule == "free" || rule.empty())
        return pay;
    pay.isbuy = 0;
    if (rule == "share")
        pay.showshare = 1;
    else
        pay.showad = 1;
    return pay;
}

// Takes seconds, which is why EnterChapter divides its milliseconds by 1000. The text is in the
// server's local time zone.
std::string GameService::TimeText(int64_t seconds)
{
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm {};
    // localtime_r fills the caller's own `tm`, whereas localtime may share one buffer between the
    // request threads.
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

} // namespace server
