// The explorer end to end: the real client, headless on the simulated clock,
// reads stories along every path against the real storyserver.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/testkit/TestApp.h"
#include "tools/explore/Explorer.h"

namespace {

explore::ExploreOptions Options(const std::string& work)
{
    explore::ExploreOptions o;
    o.clientBinary = DS_CLIENT_PATH;
    o.serverBinary = DS_SERVER_PATH;
    o.workDir = work;
    o.jobs = 2;
    // A stall is the client's verdict on its own clock; a minute of it passes quickly.
    o.stallMinutes = 1;
    return o;
}

std::string Findings(const explore::ExploreResult& r) { return r.error + "\n" + r.table; }

} // namespace

TEST(ExplorerTest, TheSampleStoryIsReadToEveryEndingAndCoversEveryReachableNode)
{
    testkit::TempDir work;
    explore::ExploreOptions o = Options(work.Path());
    o.source = std::string(DS_SOURCE_DIR) + "/content/story";
    const std::string build = DS_BUILD_DIR;
    o.assets = build + "/assets";
    o.serverStory = build + "/story-server";
    o.clientSettings = build + "/settings.json";
    o.stallMinutes = 3;
    o.jobs = std::clamp(explore::DefaultJobs(), 2, 4);
    explore::ExploreResult r = explore::Explorer(o).Run();
    ASSERT_TRUE(r.ok) << r.error;
    std::printf("%s", r.table.c_str());
    EXPECT_TRUE(r.coverage.Complete()) << Findings(r);
    EXPECT_TRUE(r.coverage.staticallyUnreachable.empty()) << Findings(r);
    // Every kind of ending the story has, each reached on a path of its own.
    std::set<std::string> kinds;
    for (const auto& p : r.paths)
        for (const auto& e : p.trace.endings)
            kinds.insert(e.kind);
    EXPECT_EQ(kinds, (std::set<std::string> { "ending", "death", "fail", "askfail", "egg" }));
    bool revived = false, shared = false;
    for (const auto& p : r.paths)
        for (const auto& note : p.trace.notes) {
            revived = revived || note == "revive";
            shared = shared || note == "share";
        }
    EXPECT_TRUE(revived);
    EXPECT_TRUE(shared);
    // The report is JSON a tool can read.
    EXPECT_TRUE(r.json["complete"].get<bool>());
    EXPECT_EQ(r.json["coverage"]["nodes"]["reached"], r.json["coverage"]["nodes"]["reachable"]);
    // The reasoning node is passed with the right deduction and with a wrong one first.
    EXPECT_GT(r.json["coverage"]["deductions"]["reachable"].get<int>(), 0);
}

TEST(ExplorerTest, BrokenStoriesAreReportedByNameNotHung)
{
    struct Case {
        const char* file;
        const char* stalledIn; // the chapter a stalled path was last in; empty: none stalls
        const char* neverReached; // statically unreachable item; empty: none
    };
    for (auto [file, stalledIn, neverReached] : std::initializer_list<Case> {
             { "deadend.story", "chapter cellar", "" },
             { "loop.story", "chapter ", "" },
             { "unreachable.story", "", "永夜" },
         }) {
        testkit::TempDir work;
        explore::ExploreOptions o = Options(work.Path());
        o.source = std::string(EXPLORE_STORIES) + "/" + file;
        explore::ExploreResult r = explore::Explorer(o).Run();
        ASSERT_TRUE(r.ok) << file << ": " << r.error;
        if (*stalledIn) {
            ASSERT_FALSE(r.coverage.stalled.empty()) << file << Findings(r);
            const auto& stalled = r.json["stalled"][0];
            EXPECT_NE(stalled["last"].get<std::string>().find(stalledIn), std::string::npos) << file << Findings(r);
            EXPECT_NE(r.table.find("Paths that ended without an ending"), std::string::npos) << file;
            // The other way through ends properly.
            EXPECT_LT(r.coverage.stalled.size(), r.paths.size()) << file << Findings(r);
        } else {
            EXPECT_TRUE(r.coverage.stalled.empty()) << file << Findings(r);
        }
        if (*neverReached) {
            ASSERT_EQ(r.coverage.staticallyUnreachable.size(), 1u) << file << Findings(r);
            EXPECT_EQ(r.coverage.staticallyUnreachable[0]["title"], neverReached) << file;
            EXPECT_NE(r.table.find(neverReached), std::string::npos) << file;
            EXPECT_TRUE(r.coverage.Complete()) << file << Findings(r);
        }
    }
}

TEST(ExplorerTest, APathOverItsTimeLimitIsStoppedAndReported)
{
    testkit::TempDir work;
    explore::ExploreOptions o = Options(work.Path());
    o.source = std::string(EXPLORE_STORIES) + "/loop.story";
    o.pathSeconds = 0.01;
    explore::ExploreResult r = explore::Explorer(o).Run();
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_FALSE(r.paths.empty());
    for (const auto& p : r.paths)
        EXPECT_EQ(p.trace.outcome, "timeout") << p.trace.detail;
    EXPECT_FALSE(r.coverage.Complete());
}
