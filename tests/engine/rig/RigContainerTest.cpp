/*
 * Checks that a rig package, a zip with a "SpineObj" JSON description and its pictures, is read
 * completely or refused with an error that tells the cause. A sound package is inspected part by
 * part first. The broken ones are then made from the same description and pictures by changing one
 * thing at a time. The rest covers default values, the builder's own refusal and the parsing of
 * colours.
 */
#include "engine/rig/RigContainer.h"

#include <gtest/gtest.h>

#include "engine/media/Texture.h"
#include "tests/engine/rig/RigTestRigs.h"

using namespace engine;

TEST(RigContainerTest, ReadsEveryPartOfAPackage)
{
    auto rig = rigtest::Read(rigtest::Package());
    ASSERT_TRUE(rig) << rig.Error();
    const RigData& d = **rig;
    EXPECT_EQ(d.Name(), "tester");
    ASSERT_EQ(d.Bones().size(), 3u);
    // A parent is stored as an index into the bone list, and it points to a bone listed earlier.
    EXPECT_EQ(d.Bones()[2].parent, 1);
    EXPECT_EQ(d.Slots().size(), 3u);
    EXPECT_EQ(d.Skins().size(), 2u);
    EXPECT_EQ(d.DefaultSkin(), 0);
    ASSERT_EQ(d.Animations().size(), 4u);
    EXPECT_EQ(d.Animations().front().Name(), "normal");
    EXPECT_FLOAT_EQ(d.FindAnimation("normal")->Duration(), 2.0f) << "duration defaults to the last key";
    EXPECT_FLOAT_EQ(d.FindAnimation("normal_1")->Duration(), 1.0f);
    EXPECT_EQ(d.FindAnimation("Normal"), nullptr) << "names are exact";
    // Two pictures shared by four parts, decoded once each.
    ASSERT_EQ(d.Images().size(), 2u);
    ASSERT_TRUE(d.Images()[0].texture);
    EXPECT_EQ(d.Images()[0].width, 16);
    // With -1 in place of a skin index the lookup still finds the head.
    const RigAttachment* head = d.ResolveAttachment(-1, d.FindSlot("head"), d.AttachmentNameId("head"));
    ASSERT_NE(head, nullptr);
    EXPECT_FLOAT_EQ(head->width, 8) << "size defaults to the rectangle";
    // The rectangle is 8 pixels wide in a picture of 16, and texture coordinates are fractions: 8
    // / 16 = 0.5.
    EXPECT_FLOAT_EQ(head->uv.width, 0.5f);
    // The text is FF000080: red is full, and alpha 80 in hex is 128 of 255.
    EXPECT_EQ(d.Slots()[1].color, (Color { 1, 0, 0, 128 / 255.0f }));
}

TEST(RigContainerTest, RefusesBrokenPackages)
{
    std::string good = rigtest::kSpineObj;
    auto pictures = rigtest::Pictures();
    // Packs whatever entries it is given. RigBuilder::Build would itself refuse a description
    // whose picture is absent, and the case would not get as far as the reader.
    auto zip = [](std::vector<std::pair<std::string, std::string>> entries) { return RigBuilder::Zip(entries).Value(); };
    // Both good pictures go in with the altered description, so a refusal can be due to the
    // description alone.
    auto withDescription = [&](std::string json) {
        std::vector<std::pair<std::string, std::string>> entries { { "SpineObj", json } };
        for (auto& p : pictures)
            entries.push_back(p);
        return zip(entries);
    };
    // Changes the first occurrence of the text. If kSpineObj is edited and no longer contains it,
    // find returns npos and std::string::replace throws, so a stale case does not pass unnoticed.
    auto replace = [&](std::string from, std::string to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return withDescription(s);
    };
    // PNG stores numbers with the high byte first, so 0x40 in the top byte of the width means 0x40
    // * 2^24 = 2^30.
    std::string pngHeaderHuge = pictures["img/a.png"];
    // IHDR width at byte 16: claim 2^30 pixels wide.
    pngHeaderHuge[16] = 0x40;

    // The error is a fragment the message must contain, so a package refused for some other reason
    // than the intended one fails the test.
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // How some cases break the rules: cut to 40 bytes, the PNG keeps its 8-byte signature and
    // 25-byte header chunk and so is recognised, but its pixels are gone. The rectangle at 10 with
    // width 8 ends at 18 in a picture of 16. The key moved from 1 to 3 now stands before one with
    // an earlier time. "body" gets "head" as its parent, which comes later in the list.
    std::vector<Case> cases {
        { "empty bytes", "", "not a zip" },
        { "not a zip", "PK but not really a zip archive", "not a zip" },
        { "missing SpineObj", zip({ { "img/a.png", pictures["img/a.png"] } }), "no entry \"SpineObj\"" },
        { "SpineObj in a folder", zip({ { "rig/SpineObj", good } }), "no entry \"SpineObj\"" },
        { "bad JSON", withDescription("{ \"bones\": [ "), "SpineObj: JSON" },
        { "JSON not an object", withDescription("[1,2]"), "SpineObj: JSON" },
        { "missing image", zip({ { "SpineObj", good }, { "img/a.png", pictures["img/a.png"] } }), "image \"img/b.png\"" },
        { "corrupt PNG", zip({ { "SpineObj", good }, { "img/a.png", pictures["img/a.png"].substr(0, 40) }, { "img/b.png", pictures["img/b.png"] } }), "does not decode" },
        { "not a picture", zip({ { "SpineObj", good }, { "img/a.png", "hello" }, { "img/b.png", pictures["img/b.png"] } }), "not a PNG or JPEG" },
        { "picture too large", zip({ { "SpineObj", good }, { "img/a.png", pngHeaderHuge }, { "img/b.png", pictures["img/b.png"] } }), "size out of range" },
        { "no bones", withDescription(R"({"bones": []})"), "no bones" },
        { "newer version", replace("\"version\": 1", "\"version\": 2"), "unsupported version" },
        { "parent after child", replace("{ \"name\": \"body\", \"parent\": \"root\"", "{ \"name\": \"body\", \"parent\": \"head\""), "not listed before" },
        { "repeated bone", replace("\"name\": \"head\", \"parent\"", "\"name\": \"body\", \"parent\""), "repeated" },
        { "slot on unknown bone", replace("\"bone\": \"body\", \"attachment\"", "\"bone\": \"leg\", \"attachment\""), "no bone \"leg\"" },
        { "bad colour", replace("FF000080", "FF00ZZ80"), "bad colour" },
        { "rect outside the picture", replace("[0, 0, 8, 8]", "[10, 10, 8, 8]"), "rect outside" },
        { "keys out of order", replace("{ \"time\": 1, \"angle\": 20 }", "{ \"time\": 3, \"angle\": 20 }"), "out of time order" },
        { "negative time", replace("{ \"time\": 0, \"angle\": 0 }", "{ \"time\": -1, \"angle\": 0 }"), "bad key time" },
        { "unknown curve", replace("\"stepped\"", "\"bouncy\""), "bad scale key" },
        { "number out of float range", replace("\"y\": 100,", "\"y\": 1e300,"), "out of range" },
        { "repeated animation", replace("\"name\": \"walk\"", "\"name\": \"normal\""), "repeated" },
    };
    for (const auto& c : cases) {
        auto rig = rigtest::Read(c.bytes);
        EXPECT_FALSE(rig) << c.what;
        // EXPECT_FALSE does not end the test, so a package accepted by mistake arrives here too
        // and has no error to read.
        if (!rig) {
            EXPECT_NE(rig.Error().find(c.error), std::string::npos) << c.what << ": " << rig.Error();
        }
    }
}

TEST(RigContainerTest, AbsentMembersTakeTheirDefaults)
{
    auto png = RigBuilder::SolidPng(2, 2, Color::White()).Value();
    auto bytes = RigBuilder::Build(R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],
        "skins":[{"name":"default","attachments":[{"slot":"s","name":"p","image":"p.png"}]}]})", { { "p.png", png } });
    ASSERT_TRUE(bytes) << bytes.Error();
    auto rig = rigtest::Read(*bytes);
    ASSERT_TRUE(rig) << rig.Error();
    // Attachments are indices, so -1 stands for none; 0 would be a real one.
    EXPECT_EQ((*rig)->Slots()[0].attachment, -1) << "a slot without a setup attachment shows nothing";
    EXPECT_EQ((*rig)->Slots()[0].color, Color::White());
    EXPECT_TRUE((*rig)->Animations().empty());
    // The default scale has to be 1, since 0 would shrink all that hangs on the bone to a point.
    EXPECT_FLOAT_EQ((*rig)->Bones()[0].scaleX, 1);
}

TEST(RigContainerTest, BuilderRefusesWhatTheReaderRefuses)
{
    // The description names two pictures and just one is supplied; the error has to name the
    // other.
    auto bytes = RigBuilder::Build(rigtest::kSpineObj, { { "img/a.png", rigtest::Pictures()["img/a.png"] } });
    ASSERT_FALSE(bytes);
    EXPECT_NE(bytes.Error().find("img/b.png"), std::string::npos);
}

TEST(RigContainerTest, ParsesColours)
{
    struct Case {
        const char* hex;
        bool ok;
        Color color;
    };
    // Six digits leave out alpha, which then is 1; eight include it. Small letters are accepted,
    // while 3 or 10 digits are not.
    for (auto c : std::initializer_list<Case> {
             { "FFFFFFFF", true, { 1, 1, 1, 1 } },
             { "000000", true, { 0, 0, 0, 1 } },
             { "ff0000ff", true, { 1, 0, 0, 1 } },
             { "", false, {} },
             { "FFF", false, {} },
             { "GG0000", false, {} },
             { "FF0000FF00", false, {} },
         }) {
        auto r = RigContainer::ParseColor(c.hex);
        EXPECT_EQ(r.Ok(), c.ok) << c.hex;
        // A value exists just on success, so the colour is compared where parsing worked and was
        // meant to.
        if (r && c.ok) {
            EXPECT_EQ(*r, c.color) << c.hex;
        }
    }
}
