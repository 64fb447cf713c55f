/*
 * Pins the message ids and default values that story message records carry once built, and checks
 * how MsgUnZip fills itself from a list of downloaded packages.
 */
#include <gtest/gtest.h>

#include "framework/StoryMsgRecords.h"

TEST(StoryMsgRecordsTest, FixedIdsAndDefaults)
{
    struct Case {
        uint16_t id;
        uint16_t expected;
    };
    // The first records set their own id when default-built. MsgUIOption and MsgUISpine take
    // theirs as an argument, and the last three get it through Create, whose result is used like a
    // pointer.
    for (auto c : std::initializer_list<Case> {
             { MsgUIStore().MsgId, 4 }, { MsgSetting().MsgId, 42 }, { MsgSystemM().MsgId, 43 }, { MsgLogicMap().MsgId, 6032 },
             { MsgLogicDialy().MsgId, 6033 }, { MsgUIDebris().MsgId, 6045 }, { MsgCollectDebris().MsgId, 34 },
             { MsgUIFinish().MsgId, 45 }, { MsgShare().MsgId, 36 }, { MsgMaker().MsgId, 35 }, { MsgVideoUI().MsgId, 21 },
             { MsgUIAttrChange().MsgId, 28 }, { MsgDownload().MsgId, 9000 }, { MsgUnZip().MsgId, 9005 },
             { MsgFirstResUnZip().MsgId, 9006 }, { MsgUIOption(38).MsgId, 38 }, { MsgUISpine(20).MsgId, 20 },
             { MsgDownProgress::Create(13)->MsgId, 13 }, { MsgDownDone::Create(6039)->MsgId, 6039 },
             { MsgLogicUnZip::Create(6042)->MsgId, 6042 } })
        EXPECT_EQ(c.id, c.expected);
    EXPECT_TRUE(MsgUIStore().ISShow());
    EXPECT_FALSE(MsgMaker().ISShow());
    EXPECT_EQ(MsgUISpine(19).RoleData.say.intro, "暂无简介");
}

TEST(StoryMsgRecordsTest, UnZipOrderFromDownloadedPackages)
{
    UpdateData res;
    res.ptype = 1;
    res.resversion = 5;
    res.resShowName = "资源包";
    res.savePath = "/d/res.zip";
    UpdateData dat;
    dat.ptype = 2;
    dat.resversion = 7;
    dat.resShowName = "数据包";
    dat.savePath = "/d/dat.zip";
    MsgUnZip msg;
    msg.ToNamePath({ res, dat }, { { 120, "game.txt" } });
    EXPECT_EQ(msg.ZipName, (std::vector<std::string> { "资源包", "数据包" }));
    // Names, paths and types are parallel lists in input order, so index 0 is the ptype 1 package
    // in all three.
    EXPECT_EQ(msg.ZipPath, (std::vector<std::string> { "/d/res.zip", "/d/dat.zip" }));
    EXPECT_EQ(msg.PType, (std::vector<int> { 1, 2 }));
    // Numeric versions come back as text: 5 from the ptype 1 package lands in ResVersion, 7 from
    // the ptype 2 package in DatVersion.
    EXPECT_EQ(msg.ResConfigData.ResVersion, "5");
    EXPECT_EQ(msg.ResConfigData.DatVersion, "7");
    EXPECT_EQ(msg.ResConfigData.GetReadDataPath(), "game.txt");
}
