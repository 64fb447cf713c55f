// Start-up, account and companion-screen commands.
#include <algorithm>

#include "engine/core/Log.h"
#include "server/GameService.h"
#include "server/RequestGuard.h"

namespace server {

namespace {
// Cuts blanks, tabs and line ends from both ends and leaves those inside alone; text made only of
// them becomes empty.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    // Both positions are inclusive, hence the + 1: two blanks followed by "ab" give b = 2 and e =
    // 3, so 2 characters are taken.
    return s.substr(b, e - b + 1);
}
}

// Answers the start-up check with the story's config, stamped with the server's time in
// milliseconds, and with what mPackages offers for the two versions the client reports.
ApiReply GameService::VersionCheck(Context& ctx)
{
    CheckUpdate answer;
    answer.config = mStory->Rules().config;
    answer.config.time = std::to_string(ctx.nowMs);
    // The same two flags appear in both parts of the answer; copying them from config keeps the
    // parts in agreement.
    answer.update.isapplecheck = answer.config.isapplecheck;
    answer.update.isandroidcheck = answer.config.isandroidcheck;
    // The offer is turned into JSON text first and passed on as Raw, so resinfo holds text that is
    // already written.
    answer.resinfo = engine::json::Raw { engine::json::Write(mPackages.Offer(ctx.params.Int("resversion"), ctx.params.Int("datversion"))) };
    return ApiReply::Ok(answer);
}

// Stores an error report, cut to the configured size, after a rate check by address and by device.
// A refused report is not stored and only leaves a note in mReportRefusals.
ApiReply GameService::ErrorReport(Context& ctx)
{
    const std::string& report = ctx.params.Text("errordata");
    if (report.empty())
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "错误报告为空");
    // Both counters count every report: a device that changes its address,
    // or an address that names ever new devices, is still held to the limit.
    std::string address = ctx.client.empty() ? "?" : ctx.client;
    auto device = ctx.query.values.find("mid");
    // The two calls stay separate statements on purpose: joined by && the second would be skipped
    // whenever the first refuses, and that report would go uncounted there.
    bool byAddress = mReportsByAddress.Allow(address, ctx.nowMs);
    bool byDevice = mReportsByDevice.Allow(device == ctx.query.values.end() ? std::string() : device->second, ctx.nowMs);
    if (!byAddress || !byDevice) {
        // The address is named whenever its limit refused, even if the device was over its limit
        // too; the device is named only when the address was still allowed.
        mReportRefusals.Note(std::string(byAddress ? "device " + (device == ctx.query.values.end() ? std::string() : device->second) : "address " + address));
        return ApiReply::Fail(eApiCode::NOT_ALLOWED, "错误报告过于频繁，请稍后再试");
    }
    mStates.AddErrorReport(ctx.query.uid, RequestGuard::CutUtf8(report, static_cast<size_t>(mSettings.reportbytes)), mSettings.reportskept);
    return ApiReply::Ok(EmptyCls {});
}

// Logs a reader in by password. The steps run in a fixed order: format checks, decryption,
// throttle, password, replay check, and only then the token. An unknown name and a wrong password
// get the same reply.
ApiReply GameService::AccountLogin(Context& ctx)
{
    // The trimmed name is used from here on for throttling, lookup and reply, so blanks around a
    // name do not give it separate attempt counters.
    std::string username = Trim(ctx.params.Text("username"));
    if (auto st = AccountStore::CheckUsername(username); !st)
        return ApiReply::Fail(eApiCode::BAD_PARAMS, st.Error());
    int debug = ctx.params.Int("debug");
    if (debug != 0 && debug != 1)
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "参数格式错误: debug");
    auto password = mRsa.DecryptBase64(ctx.params.Text("pwd"));
    if (!password)
        return ApiReply::Fail(eApiCode::BAD_DATA, "密码数据无效");
    // Asked before the password is checked: a throttled attempt learns nothing about the password
    // and is not recorded as a further failure.
    if (mGuardStore.LoginThrottled(ctx.client, username, ctx.nowMs))
        return ApiReply::Fail(eApiCode::LOGIN_FAILED, "尝试次数过多，请稍后再试");
    auto uid = mAccounts.CheckPassword(username, password.Value());
    if (!uid) {
        mGuardStore.LoginFailed(ctx.client, username, ctx.nowMs);
        return ApiReply::Fail(eApiCode::LOGIN_FAILED, "账号或密码错误");
    }
    // Only now is the request known to come from someone who holds the
    // password; a replay of it gets no second token.
    if (!mGuardStore.Remember(ctx.query.sign, mGuard.ForgetAfter(ctx.query), ctx.nowMs))
        return ApiReply::Fail(eApiCode::REPLAYED, "重复的请求");
    mGuardStore.LoginSucceeded(ctx.client, username, *uid, ctx.nowMs);
    JUserInfo user;
    user.uid = *uid;
    user.username = username;
    user.nickname = username;
    user.token = mAccounts.IssueToken(*uid, mSettings.tokendays);
    engine::Log::Info("login uid " + std::to_string(*uid));
    return ApiReply::Ok(user, "登录成功");
}

ApiReply GameService::PlatformLogin(Context&)
{
    // A platform token can only be checked with that platform's servers,
    // which a self-hosted server does not talk to.
    return ApiReply::Fail(eApiCode::LOGIN_UNSUPPORTED, "本服务器不支持平台登录，请使用账号密码登录");
}

ApiReply GameService::DeleteAccount(Context& ctx)
{
    // The token was checked against the uid: a reader can only delete their own account.
    if (!mAccounts.DeleteAccount(ctx.uid))
        return ApiReply::Fail(eApiCode::NOT_FOUND, "账号不存在或删除失败");
    engine::Log::Info("account " + std::to_string(ctx.uid) + " deleted with its data");
    return ApiReply::Ok(EmptyCls {});
}

// Describes the novel for this reader. Totals written in the rules are sent as they are; a 0 there
// means the total is counted from the story data.
ApiReply GameService::NovelInfo(Context& ctx)
{
    JNovelInfo novel = mStory->Rules().novel;
    novel.uid = ctx.uid;
    ReaderState state = LoadState(ctx.uid, 0);
    novel.isreading = state.started ? 1 : 0;
    if (novel.clues == 0)
        novel.clues = static_cast<int>(mStory->Rules().clues.size());
    if (novel.rootchapters == 0) {
        std::vector<int> roots;
        // Counts distinct root chapters, leaving out branch chapters. Chapters with roots 1, 1 and
        // 5 plus a branch chapter with root 9 give 2.
        for (const auto& c : mStory->GameData().chapter)
            if (c.branchid <= 0 && c.rootchapterid > 0 && std::find(roots.begin(), roots.end(), c.rootchapterid) == roots.end())
                roots.push_back(c.rootchapterid);
        novel.rootchapters = static_cast<int>(roots.size());
    }
    return ApiReply::Ok(novel);
}

// Reports the unread totals and changes none of them. ClueList, AttrInfo and RoleMap clear the
// clue, sku and role marks when their screens are fetched.
ApiReply GameService::UnreadCounts(Context& ctx)
{
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    JUnRead unread;
    unread.clue_num = static_cast<int>(std::count_if(state.clues.begin(), state.clues.end(), [](const StateClue& c) { return c.isread == 0; }));
    unread.sku_num = state.unreadsku;
    unread.role_num = state.unreadrole;
    return ApiReply::Ok(unread);
}

// Groups the reader's sections by root chapter. roots and list grow together, so a root's position
// in one is its group's position in the other.
ApiReply GameService::DiaryList(Context& ctx)
{
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    std::vector<JParentDialyInfo> list; // oldest root chapter first while building
    std::vector<int> roots;
    for (const auto& section : state.sections) {
        const JChapterinfo* c = mStory->Chapter(section.chapterid);
        if (!c)
            continue;
        JDialyInfo d;
        d.chapterid = c->chapterid;
        d.index = c->index;
        d.index_cn = c->index_cn;
        d.issession = 1;
        d.fltime = section.fltime;
        const RuleDiaryEntry* entry = mStory->Diary(c->chapterid);
        // A diary entry in the rules replaces both title and intro; without one the chapter's own
        // texts are shown.
        d.title = entry ? entry->title : c->title;
        d.intro = entry ? entry->intro : c->intro;
        auto at = std::find(roots.begin(), roots.end(), c->rootchapterid);
        if (at == roots.end()) {
            roots.push_back(c->rootchapterid);
            JParentDialyInfo parent;
            parent.index = RootOf(*c).index;
            list.push_back(std::move(parent));
            // push_back may have moved the vector's storage and left the old iterator invalid, so
            // it is set to the new last element before the subtraction below uses it.
            at = roots.end() - 1;
        }
        list[static_cast<size_t>(at - roots.begin())].sublist.push_back(std::move(d));
    }
    // Only the groups are turned round: roots met as 1, 2, 3 are sent as 3, 2, 1, while the
    // entries inside a group keep their order. It has to wait for the loop to end, because
    // positions in roots index this list.
    std::reverse(list.begin(), list.end());
    return ApiReply::Ok(list);
}

ApiReply GameService::AttrInfo(Context& ctx)
{
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    JAttrInfo info;
    int dummy = 0;
    for (const auto& a : mStory->Rules().attributes) {
        // The effect names the attribute and leaves its numbers at 0; the call is made for the
        // JSkuInfo it returns. front() needs at least one entry in that result.
        JSkuInfo s = ApplyEffects(state, { RuleEffect { a.skuid, 0, 0, {} } }, false, dummy).front();
        s.goodfeel = { a.skuid, a.skuname, a.skin, a.maxvalue, s.skuvalue, s.skuper };
        if (const JRoleInfo* role = mStory->Role(a.roleid))
            s.headurl = role->headurl;
        (a.roleid > 0 ? info.relasku : info.mysku).push_back(std::move(s));
    }
    if (const JRoleInfo* lead = mStory->Role(mStory->Rules().novel.leadrole.roleid))
        info.roleinfo = *lead;
    // Fetching this screen counts as seeing the sku changes. The state is saved only if there was
    // a mark to clear, so opening it again writes nothing.
    if (state.unreadsku) {
        state.unreadsku = 0;
        SaveState(ctx, state);
    }
    return ApiReply::Ok(info);
}

// Sends the whole cast from the game data, locked roles included, with unlock telling them apart.
// Each role carries the attributes tied to it as they stand for this reader.
ApiReply GameService::RoleMap(Context& ctx)
{
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    std::vector<JRoleInfo> roles;
    int dummy = 0;
    for (const auto& r : mStory->GameData().role) {
        JRoleInfo role = r;
        auto has = [&](const std::vector<int>& ids) { return std::count(ids.begin(), ids.end(), r.roleid) > 0; };
        // Being in either list is enough to show the role as unlocked.
        role.unlock = has(state.unlockedroles) || has(state.descroles) ? 1 : 0;
        // The copy may bring a list from the game data; it is emptied so that only this reader's
        // values are sent.
        role.skulist.clear();
        for (const auto& a : mStory->Rules().attributes)
            if (a.roleid == r.roleid)
                role.skulist.push_back(ApplyEffects(state, { RuleEffect { a.skuid, 0, 0, {} } }, false, dummy).front());
        roles.push_back(std::move(role));
    }
    if (state.unreadrole) {
        state.unreadrole = 0;
        SaveState(ctx, state);
    }
    return ApiReply::Ok(roles);
}

// Returns the choices made and branches taken in one common shape. A branch has no replies, so its
// third field is an empty list.
ApiReply GameService::ReadData(Context& ctx)
{
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    JUserReadData data;
    for (const auto& c : state.choices)
        data.checkoption.push_back({ c.conid, c.branchid, c.reply_conids });
    for (const auto& b : state.branches)
        data.checkbranch.push_back({ b.conid, b.branchid, {} });
    return ApiReply::Ok(data);
}

} // namespace server
