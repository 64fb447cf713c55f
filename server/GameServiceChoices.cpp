// Choices and the node actions around characters and attributes.
#include <algorithm>
#include <set>

#include "server/GameService.h"

namespace server {

namespace {
// Code points of UTF-8 text, or -1 when it is not valid UTF-8.
int CodePoints(const std::string& s)
{
    int n = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xE4 >> 4 is 14, so three bytes. A stray
        // continuation byte such as 0x80 fits no case, yields 0 and is refused below.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return -1;
        // Continuation bytes begin with bits 10, so shifting out the low six must leave 2.
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return -1;
        i += len;
        ++n;
    }
    return n;
}
}

// Reads the picks that CommitOption gathered for this node and changes nothing; a node without a
// record gives an empty list.
ApiReply GameService::RetryOptions(Context& ctx)
{
    int chapterid = ctx.params.Int("chapterid");
    int conid = ctx.params.Int("conid");
    if (!mStory->Chapter(chapterid))
        return ApiReply::Fail(eApiCode::NOT_FOUND, "章节不存在");
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    std::vector<int> tried;
    for (const auto& c : state.choices)
        if (c.conid == conid && c.chapterid == chapterid)
            tried = c.tried;
    return ApiReply::Ok(tried);
}

// Checks the picks, finds the story result they lead to, applies its effects, then records the
// choice and any jump. Every refusal comes before the state is loaded, so a refused request
// changes nothing.
ApiReply GameService::CommitOption(Context& ctx)
{
    int chapterid = ctx.params.Int("chapterid");
    int conid = ctx.params.Int("conid");
    std::vector<int> opids = ctx.params.IntList("opid");
    if (!mStory->Chapter(chapterid) || !mStory->HasNode(chapterid, conid))
        return ApiReply::Fail(eApiCode::NOT_FOUND, "节点不存在");
    // A set drops repeats: picks {3, 3} leave one id against two sent.
    if (std::set<int>(opids.begin(), opids.end()).size() != opids.size())
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "选项重复");
    // The node may be a reply, which is looked up by conid alone. If neither lookup finds it, the
    // option checks are skipped.
    const JConInfo* node = mStory->Node(chapterid, conid);
    if (!node)
        node = mStory->Reply(conid);
    if (node) {
        for (int id : opids)
            if (std::none_of(node->optionlist.begin(), node->optionlist.end(), [&](const JOption& o) { return o.opid == id; }))
                return ApiReply::Fail(eApiCode::BAD_PARAMS, "选项不属于该节点: " + std::to_string(id));
        // Only optype 2 may take several picks or none. The optype 10 step below relies on this
        // when it calls opids.front().
        if (node->optype != 2 && opids.size() != 1)
            return ApiReply::Fail(eApiCode::BAD_PARAMS, "该节点只能选择一个选项");
    }
    ReaderState state = LoadState(ctx.uid, ctx.lineid);

    const RuleResult* result = nullptr;
    if (const RuleChoice* choice = mStory->Choice(chapterid, conid)) {
        for (const auto& r : choice->results) {
            // A result without ids is the fallback. Passing over it here lets a specific match win
            // even when the fallback is listed first.
            if (r.opids.empty())
                continue;
            // Unordered results compare as multisets, so a rule of {1, 2} accepts picks {2, 1}; an
            // ordered one does not. The first match wins.
            bool match = r.ordered ? r.opids == opids
                                   : std::multiset<int>(r.opids.begin(), r.opids.end()) == std::multiset<int>(opids.begin(), opids.end());
            if (match) {
                result = &r;
                break;
            }
        }
        if (!result)
            for (const auto& r : choice->results)
                if (r.opids.empty()) {
                    result = &r;
                    break;
                }
    }
    // With no matching rule the default result stands in, so the pick is still recorded. It is
    // static because the pointer is used until the end of the method.
    static const RuleResult kNothing;
    if (!result)
        result = &kNothing;

    JOptionResult answer;
    answer.title = result->title;
    answer.answertype = result->answertype;
    answer.replyconids = result->replyconids;
    int death = 0;
    answer.skulist = ApplyEffects(state, result->effects, true, death);

    auto previous = std::find_if(state.choices.begin(), state.choices.end(), [&](const StateChoice& c) { return c.conid == conid; });
    // Copied before the erase below, which invalidates the iterator. Earlier picks carry over:
    // tried {1} and a new pick 2 give {1, 2}.
    std::vector<int> tried = previous == state.choices.end() ? std::vector<int> {} : previous->tried;
    for (int id : opids)
        if (std::find(tried.begin(), tried.end(), id) == tried.end())
            tried.push_back(id);
    if (previous != state.choices.end())
        state.choices.erase(previous);
    state.choices.push_back({ chapterid, conid, result->branchid, opids, result->replyconids, tried });

    if (node && node->optype == 10) {
        int conindex = ctx.params.Int("conindex");
        // A new answer replaces the earlier one for the same chapter and node, so there is one
        // entry for each.
        std::erase_if(state.answers, [&](const StateAnswer& a) { return a.chapterid == chapterid && a.conid == conid; });
        state.answers.push_back({ chapterid, conid, opids.front(), conindex, result->answertype == 1 ? 1 : 0 });
    }
    // The reading position moves only when the choice belongs to the reader's current chapter.
    if (state.chapterid == chapterid)
        state.conid = conid;
    // A death chapter set by the effects overrides the result's own: death 7 and chapter 3 jump to
    // 7. Zero or less means no jump.
    int jump = death > 0 ? death : result->chapterid;
    if (jump > 0) {
        EnterChapter(ctx, state, jump, 0);
        answer.chapterinfo = ChapterFor(state, jump);
    }
    SaveState(ctx, state);
    return ApiReply::Ok(answer);
}

// Applies a node's attribute effects once per reader line and reports them each time. A node
// without a check gets an empty answer before any state is loaded.
ApiReply GameService::AttrCheck(Context& ctx)
{
    int chapterid = ctx.params.Int("chapterid");
    int conid = ctx.params.Int("conid");
    if (!mStory->Chapter(chapterid) || !mStory->HasNode(chapterid, conid))
        return ApiReply::Fail(eApiCode::NOT_FOUND, "节点不存在");
    JOptionResult answer;
    const RuleAttrCheck* check = mStory->AttrCheck(chapterid, conid);
    if (!check)
        return ApiReply::Ok(answer);
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    // A repeated check (the reader taps the node again) shows the change without applying it twice.
    bool first = std::find(state.attrchecks.begin(), state.attrchecks.end(), conid) == state.attrchecks.end();
    int death = 0;
    answer.skulist = ApplyEffects(state, check->effects, first, death);
    // Recording the conid is what turns later calls into a preview; they neither enter the death
    // chapter nor save.
    if (first) {
        state.attrchecks.push_back(conid);
        if (death > 0) {
            EnterChapter(ctx, state, death, 0);
            answer.chapterinfo = ChapterFor(state, death);
        }
        SaveState(ctx, state);
    }
    return ApiReply::Ok(answer);
}

ApiReply GameService::SetRoleName(Context& ctx)
{
    int roleid = ctx.params.Int("roleid");
    std::string name = ctx.params.Text("name");
    size_t b = name.find_first_not_of(" \t\r\n"), e = name.find_last_not_of(" \t\r\n");
    // Trimming comes before counting, so a name of blanks becomes empty and fails the length
    // check.
    name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
    if (!mStory->Role(roleid))
        return ApiReply::Fail(eApiCode::NOT_FOUND, "角色不存在");
    int length = CodePoints(name);
    // Length is in code points, not bytes, and the lower bound also catches the -1 for invalid
    // UTF-8.
    if (length < 1 || length > 8)
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "名字应为1到8个字");
    // The bytes must be unsigned: where char is signed, every byte of a Chinese character would be
    // negative and fail the < 0x20 test.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '{' || c == '}' || c == '<' || c == '>')
            return ApiReply::Fail(eApiCode::BAD_PARAMS, "名字含有不能使用的字符");
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    // Removing the old entry first keeps one name per role.
    std::erase_if(state.names, [&](const JRoleName& n) { return n.roleid == roleid; });
    state.names.push_back({ roleid, name });
    SaveState(ctx, state);
    return ApiReply::Ok(state.names);
}

ApiReply GameService::ReplaceRoleName(Context& ctx)
{
    int chapterid = ctx.params.Int("chapterid");
    int conid = ctx.params.Int("conid");
    int type = ctx.params.Int("type");
    int roleid = ctx.params.Int("roleid");
    if (type != 101 && type != 102)
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "参数格式错误: type");
    if (!mStory->Chapter(chapterid))
        return ApiReply::Fail(eApiCode::NOT_FOUND, "章节不存在");
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    const RuleNameChange* change = mStory->NameChange(chapterid, conid);
    // A role named by the story's rule takes precedence over the one the client sent.
    int target = change && change->roleid > 0 ? change->roleid : roleid;
    // Both types drop the current entry. Type 102 stops there, while 101 adds the story's name if
    // the node has a change.
    std::erase_if(state.revealed, [&](const JRoleName& n) { return n.roleid == target; });
    if (type == 101 && change)
        state.revealed.push_back({ target, change->rolename });
    SaveState(ctx, state);
    return ApiReply::Ok(state.revealed);
}

// Answers with each known role once, including those unlocked before, but only new ones raise the
// unread count. With role 5 already unlocked, {5, 5, 6} returns {5, 6} and adds one.
ApiReply GameService::UnlockRoles(Context& ctx)
{
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    std::vector<int> unlocked;
    for (int id : ctx.params.IntList("roleid")) {
        if (!mStory->Role(id) || std::count(unlocked.begin(), unlocked.end(), id))
            continue;
        unlocked.push_back(id);
        if (std::find(state.unlockedroles.begin(), state.unlockedroles.end(), id) == state.unlockedroles.end()) {
            state.unlockedroles.push_back(id);
            ++state.unreadrole;
        }
    }
    SaveState(ctx, state);
    return ApiReply::Ok(unlocked);
}

ApiReply GameService::UnlockRoleDesc(Context& ctx)
{
    int roleid = ctx.params.Int("roleid");
    if (!mStory->Role(roleid))
        return ApiReply::Fail(eApiCode::NOT_FOUND, "角色不存在");
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    // Saves only when the role is new; a repeated call succeeds without a write.
    if (std::find(state.descroles.begin(), state.descroles.end(), roleid) == state.descroles.end()) {
        state.descroles.push_back(roleid);
        SaveState(ctx, state);
    }
    return ApiReply::Ok(EmptyCls {});
}

} // namespace server
