// Save slots, progress synchronisation, extra slots and reward confirmations.
#include <algorithm>

#include "server/GameService.h"
#include "server/RequestGuard.h"

namespace server {

// Works out how many slots a reader may use. With 3 free slots and a maximum of 10, 2 extra ones
// give 5 and 9 extra ones give 10. A negative freeslots counts as 0, and a maxslots below
// freeslots does not reduce the free ones.
int GameService::SlotCount(int uid)
{
    const auto& saves = mStory->Rules().saves;
    return std::min(std::max(saves.freeslots, 0) + mAccounts.ExtraSlots(uid), std::max(saves.maxslots, saves.freeslots));
}

// Builds the scene shown for a save slot from the story's node, then lays the text, background id
// and sky id stored with the slot over it.
JConInfo GameService::PreviewNode(int chapterid, int conid, const std::string& cont, int bgid, int skyid) const
{
    JConInfo out;
    std::string background;
    if (const auto* nodes = mStory->Nodes(chapterid)) {
        // Earlier nodes' backgrounds carry forward to a node that says "follow" or nothing.
        for (const auto& n : *nodes) {
            const std::string& bg = n.bginfo.bgfile;
            if (!bg.empty() && bg != "follow")
                background = bg;
            // The node's own background was taken just above, and stopping here keeps those of
            // later nodes out. Files "a", "follow" and then this node with none give "a".
            if (n.conid == conid) {
                out = n;
                break;
            }
        }
    }
    // The id may belong to a reply and not to a node of the chapter, so replies are tried next. If
    // neither is found, out stays a blank node.
    if (out.conid <= 0)
        if (const JConInfo* reply = mStory->Reply(conid))
            out = *reply;
    // Set again because a copied reply or a blank node need not carry the position that was asked
    // for.
    out.conid = conid;
    out.chapterid = chapterid;
    if (!cont.empty())
        out.cont = cont;
    if (out.bginfo.bgfile.empty() || out.bginfo.bgfile == "follow")
        out.bginfo.bgfile = background;
    out.bginfo.bgid = bgid;
    out.skyinfo.skyid = skyid;
    return out;
}

// Turns a stored slot into the record the client sees: StoreOf fills it from the state, then the
// slot's own fields are written over that. conindex is read from the preview, so coninfo has to be
// built first.
JStoreinfo GameService::SlotRecord(int uid, const SlotRow& row) const
{
    JStoreinfo s = StoreOf(row.state);
    s.storeid = row.storeid;
    s.uid = uid;
    s.index = row.index;
    s.title = row.title;
    s.fatime = TimeText(row.saved);
    if (const JChapterinfo* c = mStory->Chapter(row.state.chapterid))
        s.intro = c->title;
    s.coninfo = PreviewNode(row.state.chapterid, row.state.conid, row.cont, row.bgid, row.skyid);
    s.conindex = s.coninfo.index;
    return s;
}

// Walks the usable positions from 1 to SlotCount, so the client gets one record per position, with
// a blank one where nothing is saved.
ApiReply GameService::StoreList(Context& ctx)
{
    auto rows = mStates.ListSlots(ctx.uid);
    std::vector<JStoreinfo> list;
    int count = SlotCount(ctx.uid);
    for (int index = 1; index <= count; ++index) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const SlotRow& r) { return r.index == index; });
        if (row != rows.end()) {
            list.push_back(SlotRecord(ctx.uid, *row));
        } else {
            JStoreinfo empty;
            empty.uid = ctx.uid;
            empty.novelid = mStory->Rules().novel.novelid;
            empty.index = index;
            list.push_back(std::move(empty));
        }
    }
    return ApiReply::Ok(list);
}

// Writes the current state into a slot, at the position the client sends. The reader's live
// progress is only read here, not changed.
ApiReply GameService::SaveStore(Context& ctx)
{
    auto req = Decrypt<JReqStoreInfo>(ctx, "storeinfo");
    if (!req)
        return ApiReply::Fail(eApiCode::BAD_DATA, req.Error());
    if (req->index < 1 || req->index > SlotCount(ctx.uid))
        return ApiReply::Fail(eApiCode::NOT_ALLOWED, "存档位置不可用");
    if (!mStory->Chapter(req->chapterid) || !mStory->HasNode(req->chapterid, req->conid))
        return ApiReply::Fail(eApiCode::NOT_FOUND, "存档位置的章节或节点不存在");
    std::string title = RequestGuard::CutUtf8(req->title, 96);
    // Tested after the cut, so a title whose kept part is all blanks is refused even if text
    // followed further on.
    if (title.find_first_not_of(" \t\r\n") == std::string::npos)
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "请输入存档名称");
    auto rows = mStates.ListSlots(ctx.uid);
    auto existing = std::find_if(rows.begin(), rows.end(), [&](const SlotRow& r) { return r.index == req->index; });
    // 0 stands for an empty slot. The client must send back the storeid it saw, so a slot filled
    // or changed since its list was loaded is not overwritten.
    int currentId = existing == rows.end() ? 0 : existing->storeid;
    if (req->storeid != currentId)
        return ApiReply::Fail(eApiCode::NOT_ALLOWED, "存档已变化，请重新打开存档列表");

    SlotRow row;
    row.index = req->index;
    row.lineid = ctx.lineid;
    row.title = title;
    row.cont = RequestGuard::CutUtf8(req->cont, 4096);
    row.bgid = req->bgid;
    row.skyid = req->skyid;
    row.saved = ctx.nowMs / 1000;
    row.state = LoadState(ctx.uid, ctx.lineid);
    // The chapter, node and branch come from the request, so the slot matches the client's scene
    // even if the stored progress lags behind.
    row.state.started = 1;
    row.state.chapterid = req->chapterid;
    row.state.conid = req->conid;
    row.state.branchid = req->branchid;
    // The id has to be in row before SlotRecord reads it for the reply.
    row.storeid = mStates.SaveSlot(ctx.uid, row);
    if (row.storeid <= 0)
        return ApiReply::Fail(eApiCode::NOT_ALLOWED, "存档失败");
    return ApiReply::Ok(SlotRecord(ctx.uid, row), "存档成功");
}

// Loads a slot and makes its state the live progress of the line it was saved on.
ApiReply GameService::ReadStore(Context& ctx)
{
    auto row = mStates.LoadSlot(ctx.uid, ctx.params.Int("storeid"));
    if (!row)
        return ApiReply::Fail(eApiCode::NOT_FOUND, "存档不存在");
    if (!mStory->Chapter(row->state.chapterid))
        return ApiReply::Fail(eApiCode::NOT_FOUND, "存档的章节已不存在");
    // Uses the slot's own line and not the one in the request, since a slot may come from another
    // line; the save below does the same.
    ReaderState current = LoadState(ctx.uid, row->lineid);
    ReaderState state = row->state;
    // Going back to an old save must not lose finished chapters: a slot with 1, 2 and current
    // progress with 2, 3 give 1, 2, 3.
    for (int id : current.completed)
        if (std::find(state.completed.begin(), state.completed.end(), id) == state.completed.end())
            state.completed.push_back(id);
    mStates.SaveState(ctx.uid, row->lineid, state);
    auto answer = StartAnswer(state, state.chapterid, state.conid, false);
    answer.storeinfo = SlotRecord(ctx.uid, *row);
    return ApiReply::Ok(answer);
}

// Records where the client is reading, moving only the position and leaving choices and clues
// alone. Chapter and node must both exist in the story.
ApiReply GameService::SyncProgress(Context& ctx)
{
    int cfirst = ctx.params.Int("cfirst");
    if (cfirst != 0 && cfirst != 1)
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "参数格式错误: cfirst");
    auto req = Decrypt<JReqStoreInfo>(ctx, "storeinfo");
    if (!req)
        return ApiReply::Fail(eApiCode::BAD_DATA, req.Error());
    const JChapterinfo* chapter = mStory->Chapter(req->chapterid);
    if (!chapter || !mStory->HasNode(req->chapterid, req->conid))
        return ApiReply::Fail(eApiCode::NOT_FOUND, "同步位置的章节或节点不存在");
    ReaderState state = LoadState(ctx.uid, ctx.lineid);
    state.started = 1;
    state.chapterid = req->chapterid;
    state.conid = req->conid;
    state.branchid = req->branchid;
    // A section is added once per chapter, when the client sends cfirst 1 for a chapter with
    // issession 1. DiaryList shows these sections with the time stored here.
    if (cfirst == 1 && chapter->issession == 1
        && std::none_of(state.sections.begin(), state.sections.end(), [&](const StateSection& s) { return s.chapterid == chapter->chapterid; }))
        state.sections.push_back({ chapter->chapterid, TimeText(ctx.nowMs / 1000) });
    SaveState(ctx, state);
    return ApiReply::Ok(EmptyCls {});
}

// Adds one save slot, paid for with a type 6 reward unless the gate is free. Without the reward
// the reply is Ok but carries payinfo and no new slot.
ApiReply GameService::UnlockStore(Context& ctx)
{
    auto req = Decrypt<ReqUnlockStore>(ctx, "data");
    if (!req)
        return ApiReply::Fail(eApiCode::BAD_DATA, req.Error());
    const auto& saves = mStory->Rules().saves;
    int count = SlotCount(ctx.uid);
    // Comes before UseReward, so a reader already at the limit does not spend a reward for
    // nothing.
    if (count >= std::max(saves.maxslots, saves.freeslots))
        return ApiReply::Fail(eApiCode::NOT_ALLOWED, "存档位置已经达到上限");
    const std::string& gate = mStory->Rules().rewards.slot;
    JUnlockStoreInfo answer;
    // Asked for with zeros because SureShare clears the chapter and branch of a type 6 reward
    // before storing it.
    if (gate != "free" && !mStates.UseReward(ctx.uid, 6, 0, 0)) {
        answer.payinfo = Gate(gate, false);
        return ApiReply::Ok(answer);
    }
    mAccounts.AddExtraSlot(ctx.uid);
    answer.storeinfo.uid = ctx.uid;
    answer.storeinfo.novelid = mStory->Rules().novel.novelid;
    // count was taken before the slot was added, so with 3 slots the new one has index 4.
    answer.storeinfo.index = count + 1;
    return ApiReply::Ok(answer, "添加存档位置成功");
}

// Confirms that a reward was earned and stores it for the command that later checks or spends it.
ApiReply GameService::SureShare(Context& ctx)
{
    auto req = Decrypt<ReqSureShareInfo>(ctx, "data");
    if (!req)
        return ApiReply::Fail(eApiCode::BAD_DATA, req.Error());
    // A copy, because the fields of a type 6 reward are cleared below before it is stored.
    ReqSureShareInfo r = req.Value();
    // ReasonTip looks for type 3, AskTip for 4, RereadChapter and Revive for 5, UnlockStore for 6
    // and StartRead for 10. A new type needs a place here as well as in the command that uses it.
    bool known = r.type == 3 || r.type == 4 || r.type == 5 || r.type == 6 || r.type == 10;
    if (!known || (r.actype != 1 && r.actype != 2))
        return ApiReply::Fail(eApiCode::BAD_PARAMS, "不支持的奖励类型");
    // Each type is checked by the field it depends on: 10 by its line, 6 by none, and the others
    // by a chapter that must exist.
    if (r.type == 10) {
        const RuleLine* line = mStory->Line(r.lineid);
        if (!line || !line->needshare)
            return ApiReply::Fail(eApiCode::NOT_FOUND, "该故事线不需要分享解锁");
    } else if (r.type == 6) {
        // The slot being unlocked is chosen by the server; the client's slot number is not kept.
        r.chapterid = r.branchid = r.conid = r.index = 0;
    } else if (!mStory->Chapter(r.chapterid)) {
        return ApiReply::Fail(eApiCode::NOT_FOUND, "章节不存在");
    }
    // Confirmations are retried automatically; an unused credit of the same
    // kind is not granted twice (the store refuses a second one).
    mStates.AddReward(ctx.uid, r);
    return ApiReply::Ok(EmptyCls {});
}

} // namespace server
