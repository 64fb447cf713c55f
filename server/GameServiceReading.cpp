// Where reading starts and goes on: start, next chapter, branch points, re-reading, revive.
#include <algorithm>

#include "server/GameService.h"

namespace server {

// Continues from the saved position or starts the line over. It starts over when replay is 1, when
// the line was never started, or when the saved chapter is no longer in the story; continuing
// saves nothing.
ApiReply GameService::StartRead(Context& ctx)
{
    int replay = ctx.params.Int("replay");
    if (replay != 0 && replay != 1)
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "参数格式错误: replay");
    const RuleLine* line = mStory->Line(ctx.lineid);
    if (!line)
        return ApiReply::Fail(eApiCode::NOT_FOUND, "故事线不存在");
    // Type 10 is the sharing reward that SureShare accepts only for lines marked needshare.
    if (line->needshare && !mStates.HasReward(ctx.uid, 10, -1, -1, -1, ctx.lineid, false))
        return ApiReply::Fail(eApiCode::LINE_LOCKED, "首次阅读需要分享解锁噢~");
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    if (replay == 1 || !state.started || !mStory->Chapter(state.chapterid)) {
        // Starting over forgets the path but not which chapters were ever finished.
        auto completed = std::move(state.completed);
        // The completed list was moved out beforehand, since this assignment replaces the whole
        // state.
        state = FreshState();
        state.completed = std::move(completed);
        // These entries are the states RereadChapter and Revive go back to; clearing them keeps a
        // new run from returning into the old one.
        mStates.ClearEntries(ctx.uid, ctx.lineid);
        EnterChapter(ctx, state, line->startchapterid, line->startconid);
        SaveState(ctx, state);
        return ApiReply::Ok(StartAnswer(state, state.chapterid, state.conid, false));
    }
    return ApiReply::Ok(StartAnswer(state, state.chapterid, state.conid, true));
}

// Finishes the current chapter and follows the first exit whose condition holds, either into
// another chapter or to an ending. The state is saved once at the end, so a refused request leaves
// it as it was.
ApiReply GameService::NextChapter(Context& ctx)
{
    auto req = Decrypt<ReqNextChapter>(ctx, "data");
    if (!req)
        return ApiReply::Fail(eApiCode::BAD_DATA, req.Error());
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    const JChapterinfo* current = mStory->Chapter(req->chapterid);
    if (!current)
        return ApiReply::Fail(eApiCode::NOT_FOUND, "章节不存在");
    if (!state.started || state.chapterid != req->chapterid)
        return ApiReply::Fail(eApiCode::NOT_ALLOWED, "阅读进度不一致，请重新开始阅读");
    // Done before the exits are tested, so their conditions see this chapter as completed. The
    // search keeps a chapter finished twice from being listed twice.
    if (std::find(state.completed.begin(), state.completed.end(), current->chapterid) == state.completed.end())
        state.completed.push_back(current->chapterid);

    RuleExit exit;
    bool found = false;
    if (const RuleChapter* rule = mStory->ChapterRule(current->chapterid)) {
        // The order of the exits is their priority: if the first and the second both hold, the
        // first is taken.
        for (const auto& e : rule->exits)
            if (Holds(e.when, state, current->chapterid)) {
                exit = e;
                found = true;
                break;
            }
    }
    if (!found) {
        exit.finishtype = 1;
        exit.finishtitle = "未完待续";
    }
    JStartReadAnswer answer;
    if (exit.chapterid > 0) {
        EnterChapter(ctx, state, exit.chapterid, exit.conid);
        answer = StartAnswer(state, exit.chapterid, exit.conid, true);
        // 1 means the next chapter lies under the same root chapter, 0 that the reader moves on to
        // another root.
        answer.resulttype = answer.chapterinfo.rootchapterid == current->rootchapterid ? 1 : 0;
    } else {
        answer.openrolelist = state.revealed;
        // Exit types 4 and 6 are the endings a reader can come back from. Revive later compares
        // its request with deathchapterid and returns to the stored chapter and node.
        if (exit.type == 4 || exit.type == 6) {
            state.deathchapterid = current->chapterid;
            state.revivechapterid = exit.revivechapterid;
            state.reviveconid = exit.reviveconid;
        } else if (exit.type == 2) {
            // A failed questioning is retried from the chapter's start.
            std::erase_if(state.answers, [&](const StateAnswer& a) { return a.chapterid == current->chapterid; });
        }
    }
    // Set only now because StartAnswer's result replaces the whole answer above; values set
    // earlier would be lost.
    answer.type = exit.type;
    answer.finishtype = exit.finishtype;
    answer.finishtitle = exit.finishtitle;
    answer.finishintro = exit.finishintro;
    if (exit.eggchapterid > 0)
        answer.eggchapterinfo = ChapterFor(state, exit.eggchapterid);
    SaveState(ctx, state);
    return ApiReply::Ok(answer);
}

// Takes the first branch at this node whose condition holds and moves the reader into its chapter.
// If there is none, the reply is still Ok, with the revealed roles but no new position, and
// nothing is saved.
ApiReply GameService::CheckBranch(Context& ctx)
{
    int chapterid = ctx.params.Int("chapterid");
    int conid = ctx.params.Int("conid");
    if (!mStory->Chapter(chapterid) || !mStory->HasNode(chapterid, conid))
        return ApiReply::Fail(eApiCode::NOT_FOUND, "节点不存在");
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    const RuleBranchPoint* point = mStory->BranchPoint(chapterid, conid);
    const RuleBranch* taken = nullptr;
    if (point)
        for (const auto& b : point->branches)
            if (Holds(b.when, state, chapterid)) {
                taken = &b;
                break;
            }
    if (!taken || taken->chapterid <= 0) {
        JStartReadAnswer none;
        none.openrolelist = state.revealed;
        return ApiReply::Ok(none);
    }
    // An earlier branch for the same conid is dropped first, so passing the point again replaces
    // the record that ReadData returns and does not add a second one.
    std::erase_if(state.branches, [&](const StateBranch& b) { return b.conid == conid; });
    state.branches.push_back({ chapterid, conid, taken->branchid });
    EnterChapter(ctx, state, taken->chapterid, taken->conid);
    SaveState(ctx, state);
    auto answer = StartAnswer(state, taken->chapterid, taken->conid, true);
    answer.resulttype = 1;
    return ApiReply::Ok(answer);
}

// Puts the reader back at the start of a chapter with the state stored for it. Later progress in
// the current state is replaced, except the list of completed chapters.
ApiReply GameService::RereadChapter(Context& ctx)
{
    int chapterid = ctx.params.Int("chapterid");
    if (!mStory->Chapter(chapterid))
        return ApiReply::Fail(eApiCode::NOT_FOUND, "章节不存在");
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    auto entry = mStates.LoadEntry(ctx.uid, ctx.lineid, chapterid);
    if (!entry)
        return ApiReply::Fail(eApiCode::NOT_ALLOWED, "只能重读读过的章节");
    // A gated re-read spends the ending's reward (confirmed as type 5 with this chapter).
    const std::string& gate = mStory->Rules().rewards.reread;
    // A gate that is "free" or empty costs nothing; && stops before UseReward then. The entry was
    // checked above, so a chapter that cannot be re-read does not use up a reward.
    if (gate != "free" && !gate.empty() && !mStates.UseReward(ctx.uid, 5, chapterid, -1)) {
        JStartReadAnswer pending;
        pending.payinfo = Gate(gate, false);
        return ApiReply::Ok(pending);
    }
    auto completed = state.completed;
    // The entry may be older than the current state, which is why completed was set aside first
    // and is put back next.
    state = std::move(*entry);
    state.completed = std::move(completed);
    state.chapterid = chapterid;
    state.conid = 0;
    state.deathchapterid = 0;
    SaveState(ctx, state);
    return ApiReply::Ok(StartAnswer(state, chapterid, 0, true));
}

// Brings the reader back from an ending to the place NextChapter recorded for it, paid for with a
// type 5 reward unless the gate is free.
ApiReply GameService::Revive(Context& ctx)
{
    auto req = Decrypt<ReqReviveInfo>(ctx, "data");
    if (!req)
        return ApiReply::Fail(eApiCode::BAD_DATA, req.Error());
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    // The request must name the very ending that is recorded, and that ending must have a place to
    // return to. This is tested before a reward is spent.
    if (state.deathchapterid <= 0 || state.deathchapterid != req->chapterid || state.revivechapterid <= 0)
        return ApiReply::Fail(eApiCode::NOT_ALLOWED, "当前没有可以复活的结局");
    const std::string& gate = mStory->Rules().rewards.revive;
    if (gate != "free" && !mStates.UseReward(ctx.uid, 5, req->chapterid, req->branchid)) {
        JStartReadAnswer pending;
        pending.payinfo = Gate(gate, false);
        return ApiReply::Ok(pending);
    }
    // Copied out first, because the entry loaded below replaces the state together with its revive
    // fields.
    int chapterid = state.revivechapterid;
    int conid = state.reviveconid;
    auto completed = state.completed;
    // With a stored entry the reader returns to the state kept for that chapter; without one the
    // current state stays and only the position changes.
    if (auto entry = mStates.LoadEntry(ctx.uid, ctx.lineid, chapterid))
        state = std::move(*entry);
    state.completed = std::move(completed);
    state.started = 1;
    state.chapterid = chapterid;
    state.conid = conid;
    // Uses the ending up: a second Revive finds deathchapterid 0 and is refused until another
    // ending is recorded.
    state.deathchapterid = state.revivechapterid = state.reviveconid = 0;
    SaveState(ctx, state);
    auto answer = StartAnswer(state, chapterid, conid, true);
    answer.payinfo = JPayInfo {};
    return ApiReply::Ok(answer);
}

} // namespace server
