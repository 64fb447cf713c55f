// The desktop's analytics file: JSON lines in the day's file, written on the
// main thread, a size cap, and failures that drop events with one log line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "framework/LogicBaseThread.h"
#include "platform/AnalyticsFileSink.h"
#include "platform/DwpoUmengAna.h"
#include "startup/AppSettings.h"
#include "startup/GlobalPath.h"
#include "tests/testkit/BusWatcher.h"

using engine::Node;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty data folder and an installed sink, and restores the process-wide state
// it changes afterwards.
class AnalyticsFileSinkTest : public testkit::BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        engine::Preferences::Instance().Close();
        // Wherever a test moves the data path, InitPersistentDataPath follows at once, so that
        // GlobalPath works from the new root too.
        engine::Paths::SetPersistentDataPath(data.Path());
        GlobalPath::InitPersistentDataPath();
        // Taken before a test can change anything; TearDown applies it again, so a lowered size
        // cap does not reach later tests.
        before = AppSettings::Current();
        centerNode->AddComponent<LogicBaseThread>();
        // The node's component belongs to the scene; the fixture only keeps a plain pointer for
        // reading the drop count.
        sink = Node::Create("Analytics")->AddComponent<AnalyticsFileSink>();
        sink->Install();
        RunFrames(1);
    }
    void TearDown() override
    {
        BusTest::TearDown();
        // Sdk is static and would otherwise outlast the test that installed it.
        DwpoUmengAna::Sdk.reset();
        before.Apply();
        engine::Preferences::Instance().Close();
        engine::Paths::Reset();
        GlobalPath::InitPersistentDataPath();
    }
    // Builds the path under the fixture's own folder from the current time at each call. It does
    // not follow a test that moves the data path elsewhere.
    std::string Today() const
    {
        return data.Path() + "/analytics/"
            + AnalyticsFileSink::DayFile(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch()).count());
    }
    // Reads the day's file back line by line. A line that doesn't parse fails the test and is
    // skipped; a missing file gives an empty list.
    std::vector<AnalyticsFileSink::Line> Lines() const
    {
        std::vector<AnalyticsFileSink::Line> lines;
        std::ifstream in(Today());
        for (std::string text; std::getline(in, text);) {
            auto parsed = engine::json::Parse<AnalyticsFileSink::Line>(text);
            EXPECT_TRUE(parsed) << text;
            if (parsed)
                lines.push_back(parsed.Value());
        }
        return lines;
    }
    testkit::TempDir data;
    AppSettings before;
    AnalyticsFileSink* sink = nullptr;
};

} // namespace

TEST_F(AnalyticsFileSinkTest, EventsBecomeLinesOfTheDaysFileOnTheMainThread)
{
    // Tracked before Init, this event is held back and later becomes the first line. Its user id
    // is the empty one from the time of tracking, while version and channel are those that Init
    // supplies afterwards.
    DwpoUmengAna::TrackEvent("#main_p3");
    RunFrames(2);
    EXPECT_FALSE(fs::exists(Today())) << "nothing is written before the service starts";
    DwpoUmengAna::Init("abcdefghij01234567", "steam", "1.0.0");
    DwpoUmengAna::SetUser("42", "侦探");
    DwpoUmengAna::TrackEvent("#chapter_duration", DwpoUmengAna::DurationValues(4001, 3725.9));
    // Joined at once, so the event is queued before the frames run and must come out as the third
    // line, although it was tracked on another thread.
    std::thread([] { DwpoUmengAna::TrackEvent("#ad_success", { { "#ad_code", "100000001" }, { "#cid", "" } }); }).join();
    RunFrames(2);
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].event, "#main_p3");
    EXPECT_EQ(lines[0].uid, "") << "tracked before the login";
    EXPECT_EQ(lines[0].ver, "1.0.0");
    EXPECT_EQ(lines[0].channel, "steam");
    EXPECT_EQ(lines[1].event, "#chapter_duration");
    EXPECT_EQ(lines[1].uid, "42");
    // The fraction is cut off, not rounded: 3725.9 gives 3725, which is 3600 + 120 + 5, hence 1
    // hour, 2 minutes and 5 seconds.
    EXPECT_EQ(lines[1].values,
        (std::map<std::string, std::string> { { "#cid", "4001" }, { "#time", "3725" }, { "#duration", "1小时2分钟5秒" } }));
    EXPECT_GT(lines[1].ts, 1600000000000LL);
    EXPECT_EQ(lines[2].event, "#ad_success");
    EXPECT_EQ(lines[2].values.at("#ad_code"), "100000001");

    DwpoUmengAna::ClearUser();
    // After ClearUser, new lines carry an empty user id again.
    DwpoUmengAna::TrackEvent("#goback_home");
    RunFrames(1);
    EXPECT_EQ(Lines().back().uid, "");
}

TEST_F(AnalyticsFileSinkTest, DurationTextsOfTheReadingAndEndingEvents)
{
    struct Case {
        double seconds;
        const char* time;
        const char* duration;
    };
    // Units that are zero are left out: 60 seconds reads as one minute only, and 0.4 seconds, cut
    // to 0, gives an empty text.
    for (auto c : std::initializer_list<Case> { { 3725, "3725", "1小时2分钟5秒" }, { 60, "60", "1分钟" }, { 0.4, "0", "" } }) {
        auto v = DwpoUmengAna::DurationValues(7, c.seconds);
        EXPECT_EQ(v.at("#time"), c.time);
        EXPECT_EQ(v.at("#duration"), c.duration);
    }
    // An ending without a stored reading start.
    auto ending = DwpoUmengAna::EndingValues(4001, 2);
    // Without a stored start both values are the text 0, unlike DurationValues, whose duration is
    // empty for zero seconds.
    EXPECT_EQ(ending, (DwpoUmengAna::Values { { "#cid", "4001" }, { "#bid", "2" }, { "#time", "0" }, { "#duration", "0" } }));
    // And with one, an hour ago: milliseconds.
    auto hourAgo = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count() - 3600000;
    engine::Preferences::Instance().SetString("start_time_0", std::to_string(hourAgo));
    // With false as the third argument the chapter id is left out of the values.
    auto all = DwpoUmengAna::EndingValues(0, 0, false);
    EXPECT_EQ(all.count("#cid"), 0u);
    // The clock moves on between storing the start and reading it, so the check allows up to a
    // minute, and the duration is compared only by its beginning.
    EXPECT_GE(std::stoll(all.at("#time")), 3600000);
    EXPECT_LT(std::stoll(all.at("#time")), 3660000);
    EXPECT_EQ(all.at("#duration").rfind("1小时", 0), 0u) << all.at("#duration");
}

TEST_F(AnalyticsFileSinkTest, TheDaysFileStopsAtItsCapAndCanBeTurnedOff)
{
    AppSettings settings = before;
    // Small enough that only some of the 25 events below fit.
    settings.analytics.maxFileBytes = 600;
    settings.Apply();
    DwpoUmengAna::Init("id", "steam", "1.0.0");
    for (int i = 0; i < 20; ++i)
        DwpoUmengAna::TrackEvent("#next_chapter", { { "#cid", std::to_string(i) }, { "#bid", "0" } });
    RunFrames(1);
    for (int i = 0; i < 5; ++i)
        DwpoUmengAna::TrackEvent("#main_064");
    RunFrames(1);
    // A line that would pass the cap is not written, so the file never goes beyond it.
    EXPECT_LE(fs::file_size(Today()), 600u);
    auto lines = Lines();
    EXPECT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0].values.at("#cid"), "0") << "the first events of the day are kept";
    // Each of the 20 + 5 events is either a line in the file or counted as dropped; none
    // disappears unnoticed.
    EXPECT_EQ(sink->Dropped(), 25u - lines.size());
    // The cap is still reached when the second batch arrives, yet it is logged only once.
    EXPECT_EQ(log.Count("统计文件已达上限"), 1);

    engine::Preferences::Instance().SetInt(AnalyticsFileSink::PREF_FILE, 0);
    // The cap is raised to 1 MiB so that it can't be the reason why the file stops growing; only
    // the preference is left.
    settings.analytics.maxFileBytes = 1 << 20;
    settings.Apply();
    const auto size = fs::file_size(Today());
    DwpoUmengAna::TrackEvent("#main_064");
    RunFrames(1);
    EXPECT_EQ(fs::file_size(Today()), size) << "turned off, nothing more is written";
}

TEST_F(AnalyticsFileSinkTest, AnUnwritableFolderOrAFullDiskDropsEventsWithOneLogLine)
{
    DwpoUmengAna::Init("id", "steam", "1.0.0");
    // The folder's name is taken by a file.
    testkit::TempDir blocked;
    engine::Paths::SetPersistentDataPath(blocked.Path());
    GlobalPath::InitPersistentDataPath();
    // A plain file with the folder's name means that the analytics folder can't be created.
    std::ofstream(blocked.File("analytics")) << "x";
    // One event per frame makes three separate write attempts, so the single log line below shows
    // that repeated failures stay quiet.
    for (int frame = 0; frame < 3; ++frame) {
        DwpoUmengAna::TrackEvent("#main_p3");
        RunFrames(1);
    }
    EXPECT_EQ(log.Count("统计写入失败"), 1);
    EXPECT_EQ(sink->Dropped(), 3u);

    // A full disk: the day's file is the full device.
    if (fs::exists("/dev/full")) {
        // On Linux, opening /dev/full succeeds and writing to it reports a full disk. Systems
        // without the device skip this part.
        testkit::TempDir full;
        engine::Paths::SetPersistentDataPath(full.Path());
        GlobalPath::InitPersistentDataPath();
        fs::create_directories(full.File("analytics"));
        auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        // The link must carry the name the sink will choose for today, so that its writes go to
        // the device.
        fs::create_symlink("/dev/full", full.File("analytics/" + AnalyticsFileSink::DayFile(now)));
        for (int frame = 0; frame < 3; ++frame) {
            DwpoUmengAna::TrackEvent("#main_p3");
            RunFrames(1);
        }
        EXPECT_EQ(log.Count("统计写入失败"), 1) << "still failing: no further line";
        // The count runs on from the blocked folder: 3 + 3 events.
        EXPECT_EQ(sink->Dropped(), 6u);
        // Moves the data path away before the temporary folder is removed at the end of this
        // block.
        engine::Paths::SetPersistentDataPath(data.Path());
        GlobalPath::InitPersistentDataPath();
    }

    // Writable again: events are kept again.
    engine::Paths::SetPersistentDataPath(data.Path());
    GlobalPath::InitPersistentDataPath();
    DwpoUmengAna::TrackEvent("#main_p3");
    RunFrames(1);
    // Only the new event is there: those dropped during the failures are not written later.
    EXPECT_EQ(Lines().size(), 1u);
}
