// Clue fragments, deductions, reasoning checkpoints and hints.
#include <algorithm>

#include "server/GameService.h"

namespace server {

// Adds a clue to the reader's state at most once per clueid. A repeat of the request finds the
// clue already there, saves nothing and still replies Ok, so the client can send it again without
// harm.
ApiReply GameService::CollectClue(Context& ctx)
{
    int chapterid = ctx.params.Int("chapterid");
    int clueid = ctx.params.Int("clueid");
    const RuleClue* clue = mStory->Clue(clueid);
    if (!clue)
        return ApiReply::Fail(eApiCode::NOT_FOUND, "线索不存在");
    // A rule with chapterid 0 or less ties the clue to no chapter, so this test lets it through
    // for whatever chapter the client names.
    if (clue->chapterid > 0 && clue->chapterid != chapterid)
        return ApiReply::Fail(eApiCode::NOT_ALLOWED, "该线索不在本章节");
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    if (std::none_of(state.clues.begin(), state.clues.end(), [&](const StateClue& c) { return c.clueid == clueid; })) {
        state.clues.push_back({ clueid, chapterid, ctx.params.Int("conid"), 0 });
        SaveState(ctx, state);
    }
    return ApiReply::Ok(EmptyCls {});
}

// Lists the collected clues that may be seen from the given chapter, in the order they were
// collected, and marks the listed ones as read. Clues held back by the chapter filter keep their
// unread flag until a later chapter shows them.
ApiReply GameService::ClueList(Context& ctx)
{
    const JChapterinfo* chapter = mStory->Chapter(ctx.params.Int("chapterid"));
    if (!chapter)
        return ApiReply::Fail(eApiCode::NOT_FOUND, "章节不存在");
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    // Fragments of this root chapter and of the ones before it: a reasoning
    // may join what was found in an earlier volume.
    const JChapterinfo* root = mStory->Chapter(chapter->rootchapterid);
    // Gives the index of a chapter's root, or 0 when the chapter or its root is not in the story.
    auto rootIndex = [&](const JChapterinfo* c) {
        const JChapterinfo* r = c ? mStory->Chapter(c->rootchapterid) : nullptr;
        return r ? r->index : 0;
    };
    std::vector<JClueInfo> list;
    bool changed = false;
    for (auto& c : state.clues) {
        const RuleClue* rule = mStory->Clue(c.clueid);
        // The rule's own chapter decides where a clue belongs; the chapter stored at collection is
        // used only for clues tied to none. If neither leads to a known chapter, where stays null
        // and the filter below lets the clue through.
        const JChapterinfo* where = rule ? mStory->Chapter(rule->chapterid > 0 ? rule->chapterid : c.chapterid) : nullptr;
        if (!rule)
            continue;
        // Seen from a root with index 2, a clue from root index 1 is listed and one from root
        // index 3 is skipped. If the root of the requested chapter is unknown, clues known to
        // belong to other roots are all skipped.
        if (where && where->rootchapterid != chapter->rootchapterid && (!root || rootIndex(where) > root->index))
            continue;
        JClueInfo info;
        info.clueid = c.clueid;
        info.roleid = rule->roleid;
        // Counts listed clues from 1, so skipped ones leave no gaps in the numbering.
        info.index = static_cast<int>(list.size()) + 1;
        // Copied before the flag is set below, so the reply still shows a new clue as unread this
        // one time.
        info.isread = c.isread;
        info.isright = rule->isright;
        info.rolename = rule->roleid > 0 ? RoleName(state, rule->roleid) : std::string();
        info.cont = rule->cont;
        list.push_back(std::move(info));
        // Must stay ahead of the assignment that follows: once isread is 1 this test could not
        // notice a change, and the state would not be saved.
        changed |= c.isread == 0;
        c.isread = 1;
    }
    if (changed)
        SaveState(ctx, state);
    return ApiReply::Ok(list);
}

// Joins the ticked fragments into a deduction: parse the ids, require that each one was collected,
// then look for a deduction with exactly that list. A wrong combination is still an Ok reply, but
// it carries the failure text and saves nothing.
ApiReply GameService::Analysis(Context& ctx)
{
    // "[12,7,30]": the ticked fragments in tick order.
    const std::string& text = ctx.params.Text("clueids");
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "参数格式错误: clueids");
    std::string_view inner = std::string_view(text).substr(1, text.size() - 2);
    std::vector<int> ids;
    // For "12,7,30" (size 7) the pieces are 0 to 2, 3 to 4 and 5 to 7, then start becomes 8 and
    // the loop ends. With <= a trailing comma still yields one last empty piece for ParseInt to
    // judge, instead of being dropped silently.
    for (size_t start = 0; start <= inner.size();) {
        // find returns npos when no comma is left; min turns that into the size, so the last piece
        // runs to the end of the text.
        size_t end = std::min(inner.find(',', start), inner.size());
        auto id = RequestGuard::ParseInt(inner.substr(start, end - start));
        if (!id)
            return ApiReply::Fail(eApiCode::BAD_PARAMS, "参数格式错误: clueids");
        ids.push_back(*id);
        start = end + 1;
    }
    if (ids.size() < 2)
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "至少勾选两个碎片噢~");
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    for (int id : ids)
        if (std::none_of(state.clues.begin(), state.clues.end(), [&](const StateClue& c) { return c.clueid == id; }))
            return ApiReply::Fail(eApiCode::NOT_ALLOWED, "还没有收集这个碎片: " + std::to_string(id));
    const RuleDeduction* found = nullptr;
    // Vector equality compares order as well as content: ticking 7,12 does not match a deduction
    // stored as 12,7. The first match in rule order wins.
    for (const auto& d : mStory->Rules().deductions)
        if (d.clueids == ids) {
            found = &d;
            break;
        }
    JClueAnalysis answer;
    answer.novelid = mStory->Rules().novel.novelid;
    if (!found) {
        const RuleReasoning* reasoning = mStory->Reasoning(ctx.params.Int("chapterid"), ctx.params.Int("conid"));
        answer.title = reasoning && !reasoning->wrongtitle.empty() ? reasoning->wrongtitle : "推理失败";
        answer.cont = reasoning ? reasoning->wrongcont : std::string();
        return ApiReply::Ok(answer, "这些碎片之间似乎没有联系，再想想吧");
    }
    answer.anaid = found->anaid;
    answer.title = found->title;
    answer.cont = found->cont;
    answer.isright = 1;
    // Solving the same deduction again keeps the first entry and its time. CheckReasoning searches
    // this list and NoteList pages through it.
    if (std::none_of(state.deductions.begin(), state.deductions.end(), [&](const StateDeduction& d) { return d.anaid == found->anaid; })) {
        state.deductions.push_back({ found->anaid, ctx.nowMs / 1000 });
        SaveState(ctx, state);
    }
    return ApiReply::Ok(answer, "推理成功");
}

// Tells whether a reasoning checkpoint is passed: finish is 1 once the deduction it asks for is in
// the state, where Analysis puts it.
ApiReply GameService::CheckReasoning(Context& ctx)
{
    int chapterid = ctx.params.Int("chapterid");
    int conid = ctx.params.Int("conid");
    if (!mStory->Chapter(chapterid))
        return ApiReply::Fail(eApiCode::NOT_FOUND, "章节不存在");
    JAnyResult answer;
    const RuleReasoning* reasoning = mStory->Reasoning(chapterid, conid);
    // A node without a reasoning rule has nothing to solve, so it counts as passed and the
    // reader's state is not even loaded.
    if (!reasoning) {
        answer.finish = 1;
        return ApiReply::Ok(answer);
    }
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    answer.finish = std::any_of(state.deductions.begin(), state.deductions.end(),
                        [&](const StateDeduction& d) { return d.anaid == reasoning->anaid; })
        ? 1
        : 0;
    return ApiReply::Ok(answer);
}

ApiReply GameService::NoteList(Context& ctx)
{
    int page = ctx.params.Int("page");
    int pagesize = ctx.params.Int("pagesize");
    // With page at least 1, page - 1 cannot go negative and turn into a huge number when it is
    // cast to size_t below.
    if (page < 1 || pagesize < 1 || pagesize > 200)
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "分页参数无效");
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    JListReasonNote notes;
    notes.total = static_cast<int>(state.deductions.size());
    notes.page = page;
    notes.pagesize = pagesize;
    // Page 3 with pagesize 20 starts at entry 40. Both factors are cast first, so the product is
    // computed in size_t and not in int. A start past the end skips the loop and gives an empty
    // list.
    size_t first = size_t(page - 1) * size_t(pagesize);
    for (size_t i = first; i < state.deductions.size() && notes.list.size() < size_t(pagesize); ++i) {
        const RuleDeduction* d = mStory->Deduction(state.deductions[i].anaid);
        if (!d)
            continue;
        notes.list.push_back({ d->anaid, 100, d->title, d->cont, static_cast<int>(state.deductions[i].addtime) });
    }
    notes.realsize = static_cast<int>(notes.list.size());
    notes.hasnext = first + notes.list.size() < state.deductions.size() ? 1 : 0;
    return ApiReply::Ok(notes);
}

// Hands out the clue ids of the deduction this checkpoint wants, but only when Gate reports isbuy
// 1. Otherwise the reply carries payinfo and leaves the ids unset.
ApiReply GameService::ReasonTip(Context& ctx)
{
    auto req = Decrypt<ReqReasonTip>(ctx, "data");
    if (!req)
        return ApiReply::Fail(eApiCode::BAD_DATA, req.Error());
    // The encrypted body and the plain parameters must name the same place and action, so the code
    // below can work from req alone.
    if (req->chapterid != ctx.params.Int("chapterid") || req->conid != ctx.params.Int("conid") || req->actype != ctx.params.Int("actype"))
        return ApiReply::Fail(eApiCode::BAD_DATA, "加密数据与参数不一致");
    const RuleReasoning* reasoning = mStory->Reasoning(req->chapterid, req->conid);
    const RuleDeduction* deduction = reasoning ? mStory->Deduction(reasoning->anaid) : nullptr;
    if (!deduction)
        return ApiReply::Fail(eApiCode::NOT_FOUND, "这里没有可以提示的推理");
    // Reward type 3 belongs to this hint and type 4 to the one in AskTip; SureShare is where both
    // are confirmed.
    bool earned = mStates.HasReward(ctx.uid, 3, req->chapterid, -1, req->conid, -1, false);
    JTipInfo tip;
    tip.payinfo = Gate(mStory->Rules().rewards.reasonhint, earned);
    if (tip.payinfo.isbuy == 1)
        tip.ids = deduction->clueids;
    return ApiReply::Ok(tip, tip.payinfo.isbuy == 1 ? "已为你勾选正确的碎片" : "观看视频后获得提示");
}

ApiReply GameService::AskTip(Context& ctx)
{
    auto req = Decrypt<ReqAskInfo>(ctx, "data");
    if (!req)
        return ApiReply::Fail(eApiCode::BAD_DATA, req.Error());
    if (req->chapterid != ctx.params.Int("chapterid") || req->conid != ctx.params.Int("conid")
        || req->branchid != ctx.params.Int("branchid") || req->actype != ctx.params.Int("actype"))
        return ApiReply::Fail(eApiCode::BAD_DATA, "加密数据与参数不一致");
    const RuleChoice* choice = mStory->Choice(req->chapterid, req->conid);
    const JConInfo* node = mStory->Node(req->chapterid, req->conid);
    if (!choice || !node || node->optype != 10)
        return ApiReply::Fail(eApiCode::NOT_FOUND, "这里没有可以提示的问题");
    bool earned = mStates.HasReward(ctx.uid, 4, req->chapterid, -1, req->conid, -1, false);
    JTipInfo tip;
    tip.payinfo = Gate(mStory->Rules().rewards.askhint, earned);
    if (tip.payinfo.isbuy == 1) {
        // A written hint takes precedence; the answers are worked out from the options only when
        // the story has none for this node.
        if (const RuleAskHint* hint = mStory->AskHint(req->chapterid, req->conid)) {
            tip.ids = hint->ids;
        } else {
            // Every wrong answer but one, so the hint narrows the question without answering it.
            auto right = [&](int opid) {
                // An option counts as right if it appears in a result with answertype 1, even when
                // that result needs several options together.
                return std::any_of(choice->results.begin(), choice->results.end(), [&](const RuleResult& r) {
                    return r.answertype == 1 && std::count(r.opids.begin(), r.opids.end(), opid);
                });
            };
            bool keptOne = false;
            for (const auto& o : node->optionlist) {
                if (right(o.opid))
                    continue;
                // With options 1, 2, 3, 4 and only 2 right, option 1 is kept and 3 and 4 go into
                // ids. With a single wrong option ids stays empty.
                if (!keptOne) {
                    keptOne = true;
                    continue;
                }
                tip.ids.push_back(o.opid);
            }
        }
    }
    return ApiReply::Ok(tip, tip.payinfo.isbuy == 1 ? "已为你排除部分错误答案" : "观看视频后获得提示");
}

} // namespace server
