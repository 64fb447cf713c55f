/*
 * Checks that the installation id has 32 characters, stays the same when asked for again with one
 * folder and differs for another, and that model and system names are not empty.
 */
#include <gtest/gtest.h>

#include "engine/platform/DeviceInfo.h"
#include "tests/testkit/TestApp.h"

TEST(DeviceInfoTest, TheInstallationIdIsMadeOnceAndKept)
{
    testkit::TempDir dir;
    std::string first = engine::DeviceInfo::DeviceUniqueIdentifier(dir.Path());
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(engine::DeviceInfo::DeviceUniqueIdentifier(dir.Path()), first);
    testkit::TempDir other;
    EXPECT_NE(engine::DeviceInfo::DeviceUniqueIdentifier(other.Path()), first);
    EXPECT_FALSE(engine::DeviceInfo::DeviceModel().empty());
    EXPECT_FALSE(engine::DeviceInfo::OperatingSystem().empty());
}
