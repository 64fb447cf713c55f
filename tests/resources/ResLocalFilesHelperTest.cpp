/*
 * Checks ResLocalFilesHelper mainly where its behaviour differs from ResLocalFilesHelperNew, using
 * the same scratch directories and bus helpers. Single files come from the data directory alone,
 * and texture flags, log wording and undecodable sounds are handled differently. Refusing paths
 * that leave the resource directories is common to both.
 */
#include "resources/ResLocalFilesHelper.h"

#include <gtest/gtest.h>

#include "engine/media/Texture.h"
#include "tests/resources/ResLoaderTestKit.h"

using engine::eLogLevel;

class ResLocalFilesHelperTest : public restest::LoaderTest<ResLocalFilesHelper> { };

TEST_F(ResLocalFilesHelperTest, ReadsSingleFilesOnlyFromTheDataDirectory)
{
    Write(PackagedDir() + "only-packaged.txt", "p");
    Write(DataDir() + "only-data.txt", "d");
    auto packaged = Single(eFileType::Text, "k", "only-packaged.txt");
    auto data = Single(eFileType::Text, "k", "only-data.txt");
    ASSERT_TRUE(Await(packaged));
    ASSERT_TRUE(Await(data));
    // The file exists in the packaged directory, so a null object proves that directory was not
    // tried.
    EXPECT_TRUE(packaged->last.second.IsNull()) << "no packaged attempt, no fallback";
    ASSERT_TRUE(data->last.second.Text());
    EXPECT_EQ(*data->last.second.Text(), "d");
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "only-packaged.txt"));
}

TEST_F(ResLocalFilesHelperTest, DiffersFromTheNewerLoaderWhereItShould)
{
    Write(DataDir() + "share.png", restest::Png());
    // "false" makes the newer loader return a readable texture; here it has to change nothing.
    auto readable = Single(eFileType::Texture, "s", "share.png", "false");
    ASSERT_TRUE(Await(readable));
    ASSERT_TRUE(readable->last.second.Texture());
    EXPECT_FALSE(readable->last.second.Texture()->IsReadable()) << "ExtInfo is ignored";

    log.Clear();
    auto missing = Single(eFileType::Texture, "m", "bg/missing.png");
    ASSERT_TRUE(Await(missing));
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "bg/missing.png"));
    EXPECT_FALSE(log.Contains(",路径：")) << "the texture error names the relative path only";

    Write(DataDir() + "noise.wav", "not a sound");
    auto noise = Single(eFileType::Audio, "n", "noise.wav");
    // Settle, because Await would run to its time limit. The newer loader answers such a file with
    // an empty key.
    Settle();
    EXPECT_EQ(noise->count, 0) << "an audio file without a clip is never answered";

    Write(DataDir() + "ok.wav", restest::Wav());
    auto wav = Single(eFileType::Audio, "w", "ok.wav");
    ASSERT_TRUE(Await(wav));
    EXPECT_TRUE(wav->last.second.Audio()) << "other platforms than Windows return the decoded clip";

    log.Clear();
    auto msg = std::make_shared<MsgStreamFile<std::string>>();
    msg->MsgId = ChannelRes::GetAssetsTxt;
    msg->Name = "missing.json";
    bool failed = false;
    // Only the failure callback is set, as the file does not exist and success cannot occur.
    msg->ActionFail = [&](std::string) { failed = true; };
    center->SendMsg(std::static_pointer_cast<MsgBase>(msg));
    ASSERT_TRUE(RunUntil([&] { return failed; }));
    EXPECT_FALSE(log.Contains(",路径：")) << "the packaged text error is the error text alone";

    auto refused = Single(eFileType::Text, "k", "../../etc/passwd");
    ASSERT_TRUE(Await(refused));
    EXPECT_TRUE(refused->last.second.IsNull());
    EXPECT_TRUE(log.Contains("拒绝读取资源目录以外的路径："));
}
