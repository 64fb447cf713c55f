/*
 * Checks the built character rigs by reading them back from the packaged cache. For each character
 * the test opens its three rig files, which differ only in the last letter of the extension, and
 * parses each one. It then reads the "i" file again and looks up the expected animations and skins
 * by name. Without a built cache the test is skipped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/rig/RigContainer.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    // A file that cannot be opened gives an empty vector and no error, which is why the test
    // checks that the file exists first.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace

// Every character rig storyart draws loads with the client's rig reader, and
// has the still and speaking animation of each of its expressions.
TEST(StoryArtTest, RigsLoadWithTheirExpressions)
{
    const fs::path cache = fs::path(DS_ASSETS_DIR) / "CS/FilesCache";
    if (!fs::exists(cache))
        GTEST_SKIP() << "build the content target first";
    struct Case {
        const char* spine;
        std::vector<const char*> animations;
        std::vector<const char*> skins;
    };
    for (const auto& c : std::initializer_list<Case> {
             { "luchen", { "normal", "normal_1", "think", "think_1" }, { "default" } },
             { "qinghe", { "normal", "normal_1", "sad", "sad_1" }, { "default", "mourning" } },
             { "azhu", { "normal", "normal_1", "scared", "scared_1" }, { "default" } },
             { "laowei", { "normal", "normal_1", "angry", "angry_1" }, { "default" } },
             { "guming", { "normal", "normal_1", "smile", "smile_1" }, { "default" } },
             { "xunjing", { "normal", "normal_1", "think", "think_1" }, { "default" } },
         }) {
        for (const char* letter : { "i", "w", "a" }) {
            fs::path file = cache / (std::string(c.spine) + "." + DS_RIG_EXTENSION + letter);
            // A missing file or an unreadable rig ends the whole test, so later characters are not
            // looked at.
            ASSERT_TRUE(fs::exists(file)) << file;
            auto bytes = ReadBytes(file);
            auto rig = engine::RigContainer::Read(bytes);
            ASSERT_TRUE(rig) << file << ": " << rig.Error();
        }
        auto rig = engine::RigContainer::Read(ReadBytes(cache / (std::string(c.spine) + "." + DS_RIG_EXTENSION + "i")));
        ASSERT_TRUE(rig);
        // A missing name only records a failure, so one run lists all the gaps of a rig.
        for (const char* name : c.animations)
            EXPECT_NE(rig.Value()->FindAnimation(name), nullptr) << c.spine << " " << name;
        // Skins are found by index, where 0 is a valid answer, so the test is for not negative
        // instead of not null.
        for (const char* skin : c.skins)
            EXPECT_GE(rig.Value()->FindSkin(skin), 0) << c.spine << " " << skin;
    }
}
