/*
 * Logs exceptions from the test's thread and from a worker, then follows each one to the places it
 * must reach: the log file, the on-screen display and the scripted server. Separate tests cover
 * stack capture beyond its limits and the device information text, and need no fixture. The data
 * path is state shared by the whole process, so the fixture points it at a temporary folder before
 * the reporter exists and restores it afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "engine/platform/Paths.h"
#include "framework/LogicBaseThread.h"
#include "startup/GlobalPath.h"
#include "startup/entry/ErrorUtils.h"
#include "startup/entry/GameControllerScript.h"
#include "tests/net/NetFixture.h"
#include "tests/startup/update/UpdateFixture.h"

using engine::Node;
namespace fs = std::filesystem;

namespace {
class ErrorUtilsTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // The order matters: GlobalPath derives its folders from the persistent path, and the
        // reporter must not start before both point at the temporary folder.
        engine::Paths::SetPersistentDataPath(data.Path());
        GlobalPath::InitPersistentDataPath();
        Node::Create("Queue")->AddComponent<LogicBaseThread>();
        reporter = Node::Create("ErrorUtils")->AddComponent<ErrorUtils>();
        StartComponents();
    }
    void TearDown() override
    {
        NetTest::TearDown();
        // Resetting Paths alone would leave GlobalPath with folders under this test's directory,
        // so they are derived again.
        engine::Paths::Reset();
        GlobalPath::InitPersistentDataPath();
    }
    std::vector<fs::path> LogFiles()
    {
        std::vector<fs::path> files;
        std::error_code ec;
        // With the error_code a missing directory gives an empty list instead of an exception, and
        // the caller's size check reports it.
        for (auto& e : fs::directory_iterator(GlobalPath::ErrorLogDirectory(), ec))
            files.push_back(e.path());
        return files;
    }
    testkit::TempDir data;
    ErrorUtils* reporter = nullptr;
};
}

TEST_F(ErrorUtilsTest, EachExceptionIsWrittenShownAndReportedOnce)
{
    engine::Log::Warning("not an exception");
    engine::Log::Error("not one either");
    engine::Log::Exception("读取章节失败");
    std::thread([] { engine::Log::Exception("worker broke"); }).join();
    ASSERT_TRUE(RunUntilDone([&] { return server.Count() == 2; }, 10));
    RunUntilIdle();
    auto files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".txt");
    EXPECT_EQ(files[0].stem().string().size(), 10u); // yyyy-MM-dd
    std::string written = testkit::ReadAll(files[0]);
    // The stack is where the exception was logged: the test's own body, named.
    const std::string head = "[exception message]:读取章节失败\n[stack trace]:#0 ";
    size_t at = written.find(head);
    ASSERT_NE(at, std::string::npos) << written;
    size_t end = written.find("\n[time]:", at);
    ASSERT_NE(end, std::string::npos);
    // The head ends in "#0 ", three characters that belong to the stack, so the cut starts three
    // before the end of the head.
    const std::string stack = written.substr(at + head.size() - 3, end - (at + head.size() - 3));
    EXPECT_NE(stack.find("TestBody"), std::string::npos) << stack;
    EXPECT_EQ(stack.find("engine::Log::"), std::string::npos) << "the logger's own frames are left out: " << stack;
    EXPECT_LE(stack.size(), ErrorUtils::MAX_STACK_BYTES);
    // Line breaks stand between frames, so n of them mean n + 1 frames.
    EXPECT_LE(std::count(stack.begin(), stack.end(), '\n') + 1, ErrorUtils::MAX_STACK_FRAMES);
    EXPECT_NE(written.find("[exception message]:worker broke\n[stack trace]:#0 "), std::string::npos) << "a worker's stack is its own";
    EXPECT_NE(written.find("[type]:Exception\n"), std::string::npos);
    auto seen = server.Requests();
    EXPECT_EQ(seen[0].Param("cmd"), "1301");
    EXPECT_EQ(seen[0].Param("errordata").rfind("[exception message]:读取章节失败", 0), 0u);
    EXPECT_TRUE(reporter->ISDisplay());
    EXPECT_EQ(log.Count("Handler错误处理"), 2);
}

namespace errorstack {
// A deep stack: each level is a frame of its own (a named, exported function).
std::string StackAtDepth(int depth)
{
    if (depth == 0)
        return ErrorUtils::CaptureStack();
    std::string s = StackAtDepth(depth - 1);
    volatile int keep = depth; // not a tail call
    (void)keep;
    return s;
}
}

TEST(ErrorUtilsStackTest, ADeepStackIsCutToItsBounds)
{
    // The recursion alone makes 201 nested calls, more than the limit, so the frame count must
    // equal MAX_STACK_FRAMES and not merely stay below it.
    std::string stack = errorstack::StackAtDepth(200);
    EXPECT_EQ(stack.rfind("#0 ", 0), 0u) << stack;
    EXPECT_EQ(std::count(stack.begin(), stack.end(), '\n') + 1, ErrorUtils::MAX_STACK_FRAMES);
    EXPECT_LE(stack.size(), ErrorUtils::MAX_STACK_BYTES);
    EXPECT_NE(stack.find("StackAtDepth"), std::string::npos) << stack;
}

TEST(GameControllerScriptTest, DeviceInformationListsEveryLineInOrder)
{
    std::string info = GameControllerScript::BuildInfo();
    EXPECT_EQ(info.rfind("设备与系统信息:\n设备模型:", 0), 0u);
    // Zero works as the first bound because the text opens with its heading, so no label can be
    // found at position 0.
    size_t last = 0;
    for (const char* label : { "设备名称:", "系统内存大小MB:", "操作系统家庭:", "网卡:", "显卡名称:", "支持的渲染目标数量:" }) {
        size_t at = info.find(label);
        ASSERT_NE(at, std::string::npos) << label;
        EXPECT_GT(at, last) << label;
        last = at;
    }
}
