// The log rebuilt from the reader's place, the read data and the chapter
// files, on small story graphs built in memory.
#include <gtest/gtest.h>

#include <map>

#include "companions/dialy/DialyLogBuilder.h"
#include "engine/json/Json.h"
#include "story/JGameDataMaps.h"
#include "story/StoryEnums.h"
#include "tests/testkit/TestApp.h"

namespace {

// Negative markers share the `kind` argument with real node types: Con copies any value other than
// these two straight into type.
constexpr int kOption = -1;
constexpr int kBranchPoint = -2;

// A node: narration by default, an option node or a branch point by marker.
JConInfo Con(int conid, int kind = 0)
{
    JConInfo c;
    c.conid = conid;
    c.cont = "line " + std::to_string(conid);
    if (kind == kOption) {
        // An option node is made by optype together with one blank entry in optionlist; type keeps
        // its default.
        c.optype = 1;
        c.optionlist.emplace_back();
    } else if (kind == kBranchPoint) {
        c.type = static_cast<int>(eConType::BranchPoint100);
    } else {
        c.type = kind;
    }
    return c;
}

JConInfo Reply(int conid, int type = 1, bool withRole = true)
{
    // Without role data the roleid keeps its default, which lets a test see how a reply of a
    // speaking type is read when nobody speaks it.
    JConInfo c = Con(conid, type);
    if (withRole)
        c.roledata.say.roleid = 3;
    return c;
}

// Each test describes a story graph with AddChapter and AddBranch, puts the reader's choices in
// `data`, and calls Rebuild with the reader's place. The result is compared as a plain list of
// node ids, so the expected vectors show the order of the log directly.
class DialyLogBuilderTest : public ::testing::Test {
protected:
    // The returned reference points into maps.chapter, so use it before adding another chapter,
    // which may move the entries.
    JChapterinfo& AddChapter(int id, std::vector<JConInfo> nodes, int pre = 0, int branchid = 0)
    {
        JChapterinfo c;
        c.chapterid = id;
        c.prechapterid = pre;
        c.branchid = branchid;
        // The loader in Builder finds the text by chapterid and does not look at confile.
        c.confile = "chapters/" + std::to_string(id) + ".json";
        files[id] = engine::json::Write(nodes);
        maps.chapter.push_back(c);
        return maps.chapter.back();
    }
    void AddBranch(int branchid, int lastchapterid)
    {
        // A branch record names only its last chapter; the earlier ones are reached through
        // prechapterid. Its own id, 9007 for branch 7, keeps clear of the chapter ids used in the
        // tests.
        JChapterinfo b;
        b.chapterid = 9000 + branchid;
        b.branchid = branchid;
        b.lastchapterid = lastchapterid;
        maps.branch.push_back(b);
    }
    JChapterinfo Chapter(int id) const
    {
        for (auto& c : maps.chapter)
            if (c.chapterid == id)
                return c;
        // An unknown id gives a default chapter instead of failing.
        return {};
    }

    std::unique_ptr<DialyLogBuilder> Builder(int chapterid, int conid, int pconid = -1)
    {
        // Fill maps and data before calling this, since they are handed over here. The loader
        // captures the fixture, so the builder must not outlive it.
        auto builder = std::make_unique<DialyLogBuilder>(data, DialyLogSources::Snapshot(maps, data),
            [this](const JChapterinfo& c) -> std::optional<std::string> {
                // Counted before the lookup, so an attempt on a missing file counts too.
                ++loads;
                auto it = files.find(c.chapterid);
                if (it == files.end())
                    return std::nullopt;
                return it->second;
            });
        builder->mCurrChapterInfo = Chapter(chapterid);
        builder->mConID = conid;
        builder->mPConID = pconid;
        return builder;
    }
    std::vector<int> Ids(const std::vector<JConInfo>& list) const
    {
        std::vector<int> out;
        for (auto& c : list)
            out.push_back(c.conid);
        return out;
    }
    std::vector<int> Rebuild(int chapterid, int conid, int pconid = -1)
    {
        auto b = Builder(chapterid, conid, pconid);
        // Called directly on the test's thread, and the result is read as soon as it returns.
        b->InitLogListThread();
        last = b->mConList;
        logChapter = b->mCurrLogChapter ? b->mCurrLogChapter->chapterid : 0;
        return Ids(b->mConList);
    }

    JGameDataMaps maps;
    JUserReadData data;
    std::map<int, std::string> files;
    // `last` and `logChapter` describe the latest Rebuild only; logChapter is 0 when the builder
    // ended without a chapter.
    std::vector<JConInfo> last;
    int logChapter = 0;
    int loads = 0;
    testkit::LogCapture log;
};

using V = std::vector<int>;

} // namespace

// The reader stands on reply 102 of option 3, so the log runs 1, 2, 3, then 101 and 102. Reply 103
// and node 4 lie beyond that place and are left out.
TEST_F(DialyLogBuilderTest, AReplyOfAnOptionEndsTheLogAfterTheOptionsRepliesUpToIt)
{
    AddChapter(1, { Con(1), Con(2, 1), Con(3, kOption), Con(4) });
    maps.replies = { Reply(101), Reply(102, 201, false), Reply(103) };
    // An entry holds the option's node id, the branch it leads into (0 for none) and the ids of
    // its replies.
    data.checkoption = { { 3, 0, { 101, 102, 103 } } };
    EXPECT_EQ(Rebuild(1, 102, 3), (V { 1, 2, 3, 101, 102 })) << "the option is not expanded a second time";
    EXPECT_EQ(last.back().type, 0) << "a reply without role data reads as narration";
    EXPECT_EQ(logChapter, 1);
}

// The reader is at node 22 of branch chapter 20, entered at node 2 of chapter 1. The log takes
// chapter 1 up to node 2, then the branch up to 22, so nodes 3 and 23 never appear.
TEST_F(DialyLogBuilderTest, BranchesEnteredThroughABranchPointOrAnOption)
{
    struct Case {
        const char* name;
        int kind;     // of node 2, the way into the branch
        int before;   // main-line nodes before it
        V expected;
    };
    for (auto [name, kind, before, expected] : std::initializer_list<Case> {
             { "branch point, two nodes in the chapter part", kBranchPoint, 1, { 1, 2, 21, 22 } },
             { "branch point after two nodes", kBranchPoint, 2, { 0, 1, 2, 21, 22 } },
             { "option, two nodes in the chapter part", kOption, 1, { 1, 2, 101, 21, 22 } },
             { "option after two nodes", kOption, 2, { 0, 1, 2, 101, 21, 22 } },
         }) {
        SCOPED_TRACE(name);
        // The cases share one fixture, so the graph and the read data of the case before must go
        // first.
        maps = {};
        data = {};
        files.clear();
        std::vector<JConInfo> main;
        if (before == 2)
            main.push_back(Con(100000));
        main.push_back(Con(1));
        main.push_back(Con(2, kind));
        main.push_back(Con(3));
        // The leading 0 in the table stands for the extra first node. The loop holds a copy of
        // each case, so `expected` can be changed here.
        if (before == 2)
            expected.front() = 100000;
        AddChapter(1, main);
        AddChapter(20, { Con(21), Con(22), Con(23) }, 1, 7);
        AddBranch(7, 20);
        maps.replies = { Reply(101) };
        // A branch point is recorded in checkbranch without replies, while an option also brings
        // reply 101, which is why only the option cases expect 101 before 21.
        if (kind == kBranchPoint)
            data.checkbranch = { { 2, 7, {} } };
        else
            data.checkoption = { { 2, 7, { 101 } } };
        EXPECT_EQ(Rebuild(20, 22), expected);
        EXPECT_EQ(logChapter, 1) << "earlier chapters are added from the main line";
    }
}

// At node 2 the log adds reply 101, then branch 7. Its last chapter is 30 and the one before that
// is 20, so 21 and 22 come first, then 31 with its own reply 301, and 32. The main line resumes
// with 3 and stops at the reader's node 4, leaving out 5.
TEST_F(DialyLogBuilderTest, AnEarlierChoiceIsFollowedByItsRepliesAndTheWholeBranch)
{
    AddChapter(1, { Con(1), Con(2, kOption), Con(3), Con(4), Con(5) });
    AddChapter(20, { Con(21), Con(22) }, 1, 7);
    AddChapter(30, { Con(31, kOption), Con(32) }, 20, 7);
    AddBranch(7, 30);
    maps.replies = { Reply(101), Reply(301) };
    data.checkoption = { { 2, 7, { 101 } }, { 31, 0, { 301 } } };
    EXPECT_EQ(Rebuild(1, 4), (V { 1, 2, 101, 21, 22, 31, 301, 32, 3, 4 }));
}

TEST_F(DialyLogBuilderTest, MissingDataLeavesNodesUnexpandedAndIsLogged)
{
    AddChapter(1, { Con(1), Con(2, kOption), Con(3, kBranchPoint), Con(4) });
    maps.replies = { Reply(101) };
    // The only record is for option 9, which is not in the chapter, so neither option 2 nor branch
    // point 3 has an entry to expand from.
    data.checkoption = { { 9, 0, { 101, 555 } } };
    EXPECT_EQ(Rebuild(1, 4), (V { 1, 2, 3, 4 }));
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "遇到选项了，但是接口阅读数据没有进入支线的数据"));
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "遇到支线检查点了，但是接口阅读数据没有进入支线的数据,conid:3"));

    // A reply id without a node is skipped; a current reply of an unknown option is skipped.
    data.checkoption = { { 2, 0, { 555, 101 } } };
    EXPECT_EQ(Rebuild(1, 4), (V { 1, 2, 101, 3, 4 }));
    EXPECT_TRUE(log.Contains("获取选项回复内容的时候发现不存在的replyconid：555,正常conid：2"));
    // Reply 101 is given as the place, but under option 77. With no such option to cut at, the
    // whole chapter stays, including node 4.
    EXPECT_EQ(Rebuild(1, 101, 77), (V { 1, 2, 101, 3, 4 })) << "an option not in the chapter cuts nothing";
    EXPECT_TRUE(log.Contains("在选项里面，但是从接口数据里面查找选项为空"));
}

TEST_F(DialyLogBuilderTest, AMissingOrBrokenChapterFileGivesNoNodesAndTheRebuildGoesOn)
{
    AddChapter(1, { Con(1), Con(2, kOption), Con(3) });
    AddChapter(20, { Con(21) }, 1, 7);
    AddBranch(7, 20);
    // No replies are recorded, so branch 7 is all that could add nodes after the option.
    data.checkoption = { { 2, 7, {} } };
    // Overwrites the good file with JSON that stops midway. The branch then adds nothing, yet node
    // 3 still follows.
    files[20] = "[{\"conid\": 2";
    EXPECT_EQ(Rebuild(1, 3), (V { 1, 2, 3 }));
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "日志获取章节内容失败"));
    // With the reader's own chapter gone the loader returns nullopt and the log is empty.
    files.erase(1);
    EXPECT_EQ(Rebuild(1, 3), V {});
}

TEST_F(DialyLogBuilderTest, CyclesInTheStoryGraphEnd)
{
    // Branch chapters that name each other as the one before, and a choice
    // inside a branch that leads into the same branch.
    AddChapter(1, { Con(1), Con(2, kOption), Con(3) });
    AddChapter(20, { Con(21, kOption), Con(22) }, 21, 7);
    AddChapter(21, { Con(25) }, 20, 7);
    AddBranch(7, 20);
    // The second entry refers to the option node 21 inside chapter 20, not to chapter 21; it leads
    // back into the branch that holds it.
    data.checkoption = { { 2, 7, {} }, { 21, 7, {} } };
    auto ids = Rebuild(20, 22);
    EXPECT_FALSE(ids.empty());
    // The chapters hold six nodes in all, so 50 is a loose bound: the test asks that the rebuild
    // ends, not for a particular order.
    EXPECT_LT(ids.size(), 50u);
    ids = Rebuild(1, 3);
    EXPECT_LT(ids.size(), 50u);
    EXPECT_TRUE(log.Contains("循环"));
}

TEST_F(DialyLogBuilderTest, LoadPreChapterPutsTheChapterBeforeInFront)
{
    AddChapter(1, { Con(1), Con(2, kOption), Con(3) });
    AddChapter(2, { Con(11), Con(12) }, 1);
    maps.replies = { Reply(101) };
    data.checkoption = { { 2, 0, { 101 } } };
    auto b = Builder(2, 12);
    b->InitLogListThread();
    // The first rebuild stays within the reader's chapter, although chapter 1 is named as the one
    // before.
    EXPECT_EQ(Ids(b->mConList), (V { 11, 12 }));
    auto pre = Builder(2, 12);
    // A new builder is given only the chapter reached so far. Its list then holds just the nodes
    // of the chapter before, with option 2 expanded by reply 101, and mAdded counts those four.
    pre->mCurrLogChapter = b->mCurrLogChapter;
    ASSERT_TRUE(pre->LoadPreChapter());
    EXPECT_EQ(Ids(pre->mConList), (V { 1, 2, 101, 3 }));
    EXPECT_EQ(pre->mAdded, 4);
    ASSERT_TRUE(pre->mCurrLogChapter);
    EXPECT_EQ(pre->mCurrLogChapter->chapterid, 1);
    // Chapter 1 has prechapterid 0, so the second call finds nothing to load.
    EXPECT_FALSE(pre->LoadPreChapter()) << "nothing before the first chapter";
}

TEST_F(DialyLogBuilderTest, ACancelledRebuildStopsLoading)
{
    AddChapter(1, { Con(1), Con(2, kOption), Con(3) });
    AddChapter(20, { Con(21) }, 1, 7);
    AddBranch(7, 20);
    data.checkoption = { { 2, 7, {} } };
    auto b = Builder(1, 3);
    // Set before the start, so not even the reader's own chapter is loaded: the loader is never
    // called and the list stays empty.
    b->mCancel = true;
    b->InitLogListThread();
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(b->mConList.empty());
}
