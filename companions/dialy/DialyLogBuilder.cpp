/*
 * Rebuilds the list of story nodes a reader has passed, working backwards from the current node
 * and putting each earlier stretch in front of the later one. InitLogListThread adds the replies
 * of an open option, then the branch path from LoadBranchAllCon, then the main-line chapter.
 * LoadBranchAllCon and the HandleConOptAndBranch overloads call each other, so a branch met inside
 * a branch is opened in place; the depth count and mOpenBranches keep that finite. The position
 * fields must be filled before InitLogListThread, and LoadPreChapter goes on from the
 * mCurrLogChapter it leaves.
 */
#include "companions/dialy/DialyLogBuilder.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "story/JGameDataMaps.h"

using engine::Log;

namespace {

constexpr int kBranchPoint = 100;

// Nodes are moved out even when the caller passes a named vector, because the forwarding reference
// binds to it. Do not read the contents of `front` afterwards.
template <class List>
void Prepend(std::vector<JConInfo>& list, List&& front)
{
    list.insert(list.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
}

} // namespace

// ---- sources ----

DialyLogSources DialyLogSources::Snapshot(const JGameDataMaps& maps, const JUserReadData& readData)
{
    DialyLogSources s;
    s.chapters.reserve(maps.chapter.size());
    // emplace leaves an existing key alone, so the first record of a duplicate id wins. Chapters
    // go in before branches, so a chapter record also beats a branch record with the same chapter
    // id.
    for (const auto& c : maps.chapter)
        if (c.chapterid > 0)
            s.chapters.emplace(c.chapterid, c);
    // Branch chapters are looked up by chapter id too.
    for (const auto& b : maps.branch) {
        if (b.chapterid > 0)
            s.chapters.emplace(b.chapterid, b);
        // One branch record can land in both maps: with chapterid 205 and branchid 7 it is found
        // by Chapter(205) and by Branch(7).
        if (b.branchid > 0)
            s.branches.emplace(b.branchid, b);
    }
    // Collecting the wanted ids first lets maps.replies be walked once, and only reply nodes the
    // read data names are copied.
    std::unordered_set<int> wanted;
    for (const auto& list : { &readData.checkoption, &readData.checkbranch })
        for (const auto& r : *list)
            wanted.insert(r.reply_conids.begin(), r.reply_conids.end());
    for (const auto& reply : maps.replies)
        if (reply.conid > 0 && wanted.count(reply.conid))
            s.replies.emplace(reply.conid, reply);
    return s;
}

// An id of 0 or less gives null just like an unknown id, so a walk along prechapterid can end on
// either. The pointer refers into the map and is good only while the map is left unmodified.
const JChapterinfo* DialyLogSources::Chapter(int id) const
{
    auto it = id > 0 ? chapters.find(id) : chapters.end();
    return it == chapters.end() ? nullptr : &it->second;
}

const JChapterinfo* DialyLogSources::Branch(int id) const
{
    auto it = id > 0 ? branches.find(id) : branches.end();
    return it == branches.end() ? nullptr : &it->second;
}

const JConInfo* DialyLogSources::Reply(int id) const
{
    auto it = id > 0 ? replies.find(id) : replies.end();
    return it == replies.end() ? nullptr : &it->second;
}

// ---- the rebuild ----

DialyLogBuilder::DialyLogBuilder(JUserReadData readData, DialyLogSources sources, ContentLoader loader)
    : mReadData(std::move(readData)), mSources(std::move(sources)), mLoader(std::move(loader))
{
}

// The matching node itself stays: [10, 11, 12] cut at 11 gives [10, 11]. Callers rely on this to
// have the node the reader went on from as the last one.
void DialyLogBuilder::CutAfter(std::vector<JConInfo>& list, int conid)
{
    auto it = std::find_if(list.begin(), list.end(), [conid](const JConInfo& c) { return c.conid == conid; });
    if (it != list.end())
        list.erase(it + 1, list.end());
}

// This and the next three lookups return the first match, or null. They point into mReadData,
// which the builder does not change after construction, so the result may be held across recursive
// expansion.
const JUserReadDataOption* DialyLogBuilder::OptionByCon(int conid) const
{
    for (const auto& r : mReadData.checkoption)
        if (r.conid == conid)
            return &r;
    return nullptr;
}

const JUserReadDataOption* DialyLogBuilder::OptionByBranch(int branchid) const
{
    for (const auto& r : mReadData.checkoption)
        if (r.branchid == branchid)
            return &r;
    return nullptr;
}

const JUserReadDataOption* DialyLogBuilder::BranchByCon(int conid) const
{
    for (const auto& r : mReadData.checkbranch)
        if (r.conid == conid)
            return &r;
    return nullptr;
}

const JUserReadDataOption* DialyLogBuilder::BranchByBranch(int branchid) const
{
    for (const auto& r : mReadData.checkbranch)
        if (r.branchid == branchid)
            return &r;
    return nullptr;
}

std::vector<JConInfo> DialyLogBuilder::Replies(const JUserReadDataOption& record) const
{
    return record.GetRepltList([this](int id) { return mSources.Reply(id); });
}

// Returns a copy of the cached list, because callers cut it and move its nodes away while the
// cache must stay whole for the next request.
std::vector<JConInfo> DialyLogBuilder::GetConList(const JChapterinfo& chapter)
{
    auto cached = mContents.find(chapter.chapterid);
    if (cached != mContents.end())
        return cached->second;
    std::vector<JConInfo> list;
    // Cancellation is tested before the loader is called, so a cancelled rebuild starts no further
    // load. A loader that was not set counts as a failed load.
    std::optional<std::string> text = mCancel ? std::nullopt : (mLoader ? mLoader(chapter) : std::nullopt);
    if (!text) {
        Log::Error("日志获取章节内容失败");
    } else {
        auto parsed = JGameDataMaps::FormJson<JConInfo>(*text);
        if (parsed)
            list = std::move(parsed.Value());
        else
            Log::Error("日志获取章节内容失败:" + std::to_string(chapter.chapterid) + " " + parsed.Error());
    }
    // A failed load is not asked again in this rebuild either.
    mContents.emplace(chapter.chapterid, list);
    return list;
}

// The node itself is not part of the result; the list overload places it in front. With
// isPreBranch the branch is already in the log behind this node, so an option gives its replies
// only and a branch point gives nothing. Without a read record the expansion is empty.
std::vector<JConInfo> DialyLogBuilder::HandleConOptAndBranch(const JConInfo& con, bool isPreBranch, int depth)
{
    if (con.HasOption()) {
        const JUserReadDataOption* r = OptionByCon(con.conid);
        if (!r) {
            Log::Error("遇到选项了，但是接口阅读数据没有进入支线的数据");
            return {};
        }
        std::vector<JConInfo> out = Replies(*r);
        if (!isPreBranch) {
            // The zeros set no end chapter or node, so the branch is taken up to its last chapter.
            // The depth grows only here and at the branch point below, so it counts nesting, not
            // chapters.
            auto path = LoadBranchAllCon(r->branchid, 0, 0, {}, depth + 1);
            out.insert(out.end(), std::make_move_iterator(path.begin()), std::make_move_iterator(path.end()));
        }
        return out;
    }
    if (con.type == kBranchPoint) {
        const JUserReadDataOption* r = BranchByCon(con.conid);
        if (!r) {
            Log::Error("遇到支线检查点了，但是接口阅读数据没有进入支线的数据,conid:" + std::to_string(con.conid));
            return {};
        }
        if (isPreBranch)
            return {};
        return LoadBranchAllCon(r->branchid, 0, 0, {}, depth + 1);
    }
    return {};
}

// With ten nodes and the choice for preBranchID at index 6, cut is 6, seven nodes remain and
// highest is 5: nodes 0 to 5 are expanded in full and node 6 gets its replies only. With
// unHandleLast and five nodes, highest drops from 4 to 3 and node 4 is kept bare.
std::vector<JConInfo> DialyLogBuilder::HandleConOptAndBranch(std::vector<JConInfo> list, bool unHandleLast, int preBranchID, int depth)
{
    if (list.empty())
        return list;
    // Index of the node that led into the following branch, whose replies only are added.
    int cut = -1;
    int highest = static_cast<int>(list.size()) - 1;
    if (preBranchID > 0) {
        if (const JUserReadDataOption* r = OptionByBranch(preBranchID)) {
            auto it = std::find_if(list.begin(), list.end(), [r](const JConInfo& c) { return c.conid == r->conid; });
            if (it != list.end()) {
                cut = static_cast<int>(it - list.begin());
                list.erase(it + 1, list.end());
                highest = cut - 1;
            }
        }
    }
    // The last node is the one the reader went on from (the choice or
    // branch point whose continuation follows the list): expanding it would
    // show that continuation twice, however short the list.
    if (unHandleLast)
        highest -= 1;

    std::vector<JConInfo> out;
    out.reserve(list.size());
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        std::vector<JConInfo> expansion;
        if (!mCancel && (i == cut || i <= highest))
            expansion = HandleConOptAndBranch(list[static_cast<size_t>(i)], i == cut, depth);
        // The node is moved only after its expansion was built, since the expansion reads it.
        // After a cancel the remaining nodes are still passed on, without expansions.
        out.push_back(std::move(list[static_cast<size_t>(i)]));
        out.insert(out.end(), std::make_move_iterator(expansion.begin()), std::make_move_iterator(expansion.end()));
    }
    return out;
}

// First finds the chapter x to end on, then walks back along prechapterid while the chapters carry
// a branch id. The early returns skip actionGetMainChapter, which InitLogListThread takes as not
// having reached the main line.
std::vector<JConInfo> DialyLogBuilder::LoadBranchAllCon(int branchid, int endChapterID, int endConID,
    const ReportMainChapter& actionGetMainChapter, int depth)
{
    if (depth > MAX_DEPTH || mCancel) {
        Log::Error("日志支线层级过深，停止展开,branchid:" + std::to_string(branchid));
        return {};
    }
    const JChapterinfo* branch = mSources.Branch(branchid);
    if (!branch)
        return {};
    // A branch already being expanded further up leads into itself: the
    // reader has seen it there.
    if (!mOpenBranches.insert(branchid).second) {
        Log::Error("日志支线循环引用,branchid:" + std::to_string(branchid));
        return {};
    }
    // Erases the id on every way out, so the same branch can be opened again by a later node; it
    // is refused only while it is still open.
    struct Close {
        std::unordered_set<int>& open;
        int id;
        ~Close() { open.erase(id); }
    } close { mOpenBranches, branchid };

    const JChapterinfo* x = mSources.Chapter(branch->lastchapterid);
    // For chapters 1, 2, 3 in story order and endChapterID 2, the walk starts at 3 and stops at 2,
    // leaving 3 out. If the chain ends or repeats first, x is null and the branch gives nothing.
    if (endChapterID > 0) {
        std::unordered_set<int> seen;
        while (x && x->chapterid != endChapterID) {
            if (!seen.insert(x->chapterid).second) {
                x = nullptr;
                break;
            }
            x = mSources.Chapter(x->prechapterid);
        }
    }
    if (!x)
        return {};

    std::vector<JConInfo> list = GetConList(*x);
    // When the list now ends on a node that led into a recorded branch, that node is left
    // unexpanded, because what the reader saw after it is added by the caller.
    int following = 0;
    if (endConID > 0) {
        CutAfter(list, endConID);
        if (!list.empty()) {
            const JConInfo& last = list.back();
            const JUserReadDataOption* r = nullptr;
            if (last.HasOption())
                r = OptionByCon(last.conid);
            else if (last.type == kBranchPoint)
                r = BranchByCon(last.conid);
            following = r ? r->branchid : 0;
        }
    }
    list = HandleConOptAndBranch(std::move(list), following > 0, 0, depth);

    // Branch id of the chapter placed last, which comes after p in the story. It tells
    // HandleConOptAndBranch at which choice in p the reader turned off, so it may be updated only
    // after p was expanded.
    int current = x->branchid;
    std::unordered_set<int> seen { x->chapterid };
    const JChapterinfo* p = mSources.Chapter(x->prechapterid);
    while (p && p->branchid > 0 && !mCancel) {
        // Stops on a repeated chapter or beyond 64 × 16 = 1024 chapters. The null p then reports
        // that no main-line chapter was found.
        if (!seen.insert(p->chapterid).second || static_cast<int>(seen.size()) > MAX_DEPTH * 16) {
            Log::Error("日志章节循环引用,chapterid:" + std::to_string(p->chapterid));
            p = nullptr;
            break;
        }
        auto front = HandleConOptAndBranch(GetConList(*p), false, current, depth);
        Prepend(list, front);
        current = p->branchid;
        p = mSources.Chapter(p->prechapterid);
    }
    if (actionGetMainChapter)
        actionGetMainChapter(p, current);
    return list;
}

void DialyLogBuilder::InitLogListThread()
{
    mConList.clear();
    mCurrLogChapter = mCurrChapterInfo;
    bool leaveLast = false;
    int k = mConID;

    // If option 40 has replies 41, 42, 43 and the reader is on 42, the log starts as 41, 42 and k
    // becomes 40. The chapter is later cut after 40, and leaveLast keeps 40 from adding its
    // replies again.
    if (mPConID > 0) {
        if (const JUserReadDataOption* r = OptionByCon(mPConID)) {
            auto replies = Replies(*r);
            CutAfter(replies, k);
            Prepend(mConList, replies);
        } else {
            Log::Info("在选项里面，但是从接口数据里面查找选项为空，可能是数据库还没更新，这种情况跳过。");
        }
        k = mPConID;
        leaveLast = true;
    }

    if (mCurrChapterInfo.branchid > 0) {
        const JUserReadDataOption* noted = nullptr;
        bool reachedMain = false;
        // The callback runs before the path is returned. An option's replies belong in front of
        // that path, so the record is only noted here and its replies are added afterwards; for a
        // branch point, moving k is enough.
        auto path = LoadBranchAllCon(mCurrChapterInfo.branchid, mCurrChapterInfo.chapterid, k,
            [&](const JChapterinfo* main, int branchid) {
                if (main) {
                    reachedMain = true;
                    mCurrLogChapter = *main;
                }
                if (const JUserReadDataOption* b = BranchByBranch(branchid))
                    k = b->conid;
                else
                    noted = OptionByBranch(branchid);
            });
        Prepend(mConList, path);
        if (noted) {
            auto replies = Replies(*noted);
            Prepend(mConList, replies);
            k = noted->conid;
        }
        leaveLast = true;
        // A branch whose chapters lead back to no main-line chapter has
        // nothing before it; the branch chapter is not read a second time.
        if (!reachedMain) {
            mCurrLogChapter.reset();
            return;
        }
    }

    if (mCancel)
        return;
    std::vector<JConInfo> list = GetConList(*mCurrLogChapter);
    // Without a known node k is not positive and the chapter is kept to its end.
    if (k > 0)
        CutAfter(list, k);
    auto front = HandleConOptAndBranch(std::move(list), leaveLast, 0);
    Prepend(mConList, front);
}

// Leaves only the earlier chapter's nodes in mConList; what it held before is dropped. An unknown
// chapter id returns true with nothing added, and the reset log chapter makes the next call return
// false.
bool DialyLogBuilder::LoadPreChapter()
{
    mAdded = 0;
    mConList.clear();
    if (!mCurrLogChapter || mCurrLogChapter->prechapterid <= 0)
        return false;
    const JChapterinfo* pre = mSources.Chapter(mCurrLogChapter->prechapterid);
    if (!pre) {
        mCurrLogChapter.reset();
        return true;
    }
    mCurrLogChapter = *pre;
    mConList = HandleConOptAndBranch(GetConList(*pre), false, 0);
    mAdded = static_cast<int>(mConList.size());
    return true;
}
