#include <gtest/gtest.h>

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
        engine::Paths::SetPersistentDataPath(data.Path());
        GlobalPath::InitPersistentDataPath();
        Node::Create("Queue")->AddComponent<LogicBaseThread>();
        reporter = Node::Create("ErrorUtils")->AddComponent<ErrorUtils>();
        StartComponents();
    }
    void TearDown() override
    {
        NetTest::TearDown();
        engine::Paths::Reset();
        GlobalPath::InitPersistentDataPath();
    }
    std::vector<fs::path> LogFiles()
    {
        std::vector<fs::path> files;
        std::error_code ec;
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
    EXPECT_NE(written.find("[exception message]:读取章节失败\n[stack trace]:\n[time]:"), std::string::npos);
    EXPECT_NE(written.find("[exception message]:worker broke\n"), std::string::npos);
    EXPECT_NE(written.find("[type]:Exception\n"), std::string::npos);
    auto seen = server.Requests();
    EXPECT_EQ(seen[0].Param("cmd"), "1301");
    EXPECT_EQ(seen[0].Param("errordata").rfind("[exception message]:读取章节失败", 0), 0u);
    EXPECT_TRUE(reporter->ISDisplay());
    EXPECT_EQ(log.Count("Handler错误处理"), 2);
}

TEST(GameControllerScriptTest, DeviceInformationListsEveryLineInOrder)
{
    std::string info = GameControllerScript::BuildInfo();
    EXPECT_EQ(info.rfind("设备与系统信息:\n设备模型:", 0), 0u);
    size_t last = 0;
    for (const char* label : { "设备名称:", "系统内存大小MB:", "操作系统家庭:", "网卡:", "显卡名称:", "支持的渲染目标数量:" }) {
        size_t at = info.find(label);
        ASSERT_NE(at, std::string::npos) << label;
        EXPECT_GT(at, last) << label;
        last = at;
    }
}
